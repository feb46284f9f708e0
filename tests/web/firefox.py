#!/usr/bin/env python3
"""The browser build in Debian's firefox-esr (headless, WebGL forced on over Mesa), driven over
Firefox's own remote protocol (Marionette: length-prefixed JSON over a loopback socket), so no
driver package is needed. Run by `make test-web` when firefox-esr is installed:
    tests/web/firefox.py BUILD_WEB_DIR SCREENSHOT
Loads the page, waits for the menu, presses Return, waits for the savanna, holds W and checks
that the crocodile walked; writes a screenshot. Exit status 0 when it did."""
import base64, functools, http.server, json, os, shutil, socket, subprocess, sys, tempfile, threading, time


class Marionette:
    def __init__(self, port):
        for _ in range(150):
            try:
                self.s = socket.create_connection(("127.0.0.1", port), timeout=60)
                break
            except OSError:
                time.sleep(0.2)
        else:
            raise RuntimeError("firefox did not open its remote port")
        self.buf = b""
        self.read()  # the greeting
        self.next = 0

    def read(self):
        while b":" not in self.buf:
            self.buf += self.s.recv(65536)
        n, rest = self.buf.split(b":", 1)
        n = int(n)
        while len(rest) < n:
            rest += self.s.recv(65536)
        self.buf = rest[n:]
        return json.loads(rest[:n])

    def call(self, name, params=None):
        self.next += 1
        msg = json.dumps([0, self.next, name, params or {}]).encode()
        self.s.sendall(str(len(msg)).encode() + b":" + msg)
        while True:
            r = self.read()
            if r[0] == 1 and r[1] == self.next:
                if r[2]:
                    raise RuntimeError(f"{name}: {r[2]}")
                return r[3]

    def js(self, script):
        return self.call("WebDriver:ExecuteScript", {"script": script, "args": []}).get("value")

    def wait(self, script, seconds):
        end = time.time() + seconds
        while time.time() < end:
            try:
                if self.js(script):
                    return True
            except RuntimeError:
                pass
            time.sleep(0.25)
        return False


STATE = "return JSON.parse(Module.ccall('tidemaw_state','string',[],[]));"


def main():
    root, shot = os.path.abspath(sys.argv[1]), sys.argv[2]
    # The page from a loopback-only server of our own, for this run only.
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass
    handler = functools.partial(Quiet, directory=root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/tidemaw.html?ads=none"
    profile = tempfile.mkdtemp(prefix="tidemaw-ff-")
    port = 28000 + os.getpid() % 1000
    with open(os.path.join(profile, "user.js"), "w") as f:
        f.write('user_pref("webgl.force-enabled", true);\n'
                'user_pref("marionette.port", %d);\n'
                'user_pref("browser.shell.checkDefaultBrowser", false);\n' % port)
    ff = subprocess.Popen(["firefox-esr", "--headless", "--marionette", "--no-remote", "--profile", profile,
                           "--window-size=1280,720"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    failures = 0
    try:
        m = Marionette(port)
        m.call("WebDriver:NewSession", {"capabilities": {}})
        m.call("WebDriver:SetWindowRect", {"width": 1280, "height": 720})
        m.call("WebDriver:Navigate", {"url": url})
        ok = m.wait("return document.body.dataset.firstFrameMs !== undefined;", 60)
        print(("ok  " if ok else "FAIL") + " firefox: the menu's first frame")
        failures += not ok
        m.wait("return " + STATE[7:-1] + ".frames > 30;", 30)
        # Return starts the savanna, Escape leaves the tutorial, Return puts the controls card
        # away, W walks.
        def keys(actions):
            m.call("WebDriver:PerformActions", {"actions": [{"type": "key", "id": "kb", "actions": actions}]})
        m.js("document.getElementById('canvas').focus();")
        keys([{"type": "keyDown", "value": "\ue007"}, {"type": "pause", "duration": 100}, {"type": "keyUp", "value": "\ue007"}])
        ok = m.wait("return " + STATE[7:-1] + ".scene === 'Zividav Azorazi';", 30)
        print(("ok  " if ok else "FAIL") + " firefox: Return starts the savanna")
        failures += not ok
        time.sleep(1.5)
        keys([{"type": "keyDown", "value": "\ue00c"}, {"type": "pause", "duration": 100}, {"type": "keyUp", "value": "\ue00c"}])
        time.sleep(1)
        keys([{"type": "keyDown", "value": "\ue007"}, {"type": "pause", "duration": 100}, {"type": "keyUp", "value": "\ue007"}])
        time.sleep(1)
        before = m.js(STATE)["player"]
        keys([{"type": "keyDown", "value": "w"}, {"type": "pause", "duration": 4000}, {"type": "keyUp", "value": "w"}])
        after = m.js(STATE)["player"]
        walked = ((after[0] - before[0]) ** 2 + (after[2] - before[2]) ** 2) ** 0.5
        ok = walked > 3
        print(("ok  " if ok else "FAIL") + f" firefox: W walks the crocodile: {walked:.1f} m")
        failures += not ok
        png = m.call("WebDriver:TakeScreenshot", {"full": False})["value"]
        with open(shot, "wb") as f:
            f.write(base64.b64decode(png))
        m.call("WebDriver:DeleteSession")
    except Exception as e:  # a browser that does not start or answer fails the check
        print(f"FAIL firefox: {e}")
        failures += 1
    finally:
        ff.terminate()
        try:
            ff.wait(10)
        except subprocess.TimeoutExpired:
            ff.kill()
        shutil.rmtree(profile, ignore_errors=True)
        server.shutdown()
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
