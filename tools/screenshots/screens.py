#!/usr/bin/env python3
"""Draws the pictures of the game's screens for docs/screenshots under Xvfb.

    tools/screenshots/screens.py [--binary build/tidemaw] [--out docs/screenshots] [--size 1280x720] [NAME...]

NAME is one of: level-menu, win-screen, lose-screen, settings, night-mission (default: all). Each runs the
real binary on a copy of content/ in which one button of the scene is re-wired so that a key
pressed by an input script brings the screen up (the game itself has no such shortcut): Return
opens the level menu, the pause key wins the mission or ends the crocodile's life. Progress comes from a seeded store in
a fresh data folder, so a picture is the same on every run.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PLAY = "Zividav Azorazi"


def strip_comments(text):
    """JSON with // and /* */ comments as the engine reads it, without them."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            i = text.find("*/", i) + 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def load_scene(content, name):
    with open(os.path.join(content, "scenes", name + ".json")) as f:
        return json.loads(strip_comments(f.read()))


def find(objects, path):
    head, _, rest = path.partition("/")
    for o in objects:
        if o.get("name") == head:
            return o if not rest else find(o.get("children", []), rest)
    raise KeyError(path)


def component(obj, kind):
    for c in obj.get("components", []):
        if c.get("type") == kind:
            return c
    raise KeyError(kind)


def content_copy(tmp, scenes):
    """content/ linked piece by piece, with the given scenes written over."""
    src = os.path.join(ROOT, "content")
    dst = os.path.join(tmp, "content")
    os.makedirs(os.path.join(dst, "scenes"))
    for entry in os.listdir(src):
        if entry != "scenes":
            os.symlink(os.path.join(src, entry), os.path.join(dst, entry))
    for entry in os.listdir(os.path.join(src, "scenes")):
        os.symlink(os.path.join(src, "scenes", entry), os.path.join(dst, "scenes", entry))
    for name, data in scenes.items():
        path = os.path.join(dst, "scenes", name + ".json")
        os.remove(path)
        with open(path, "w") as f:
            json.dump(data, f, indent=1)
    return dst


def pause_key_calls(scene, target, method, argument=None):
    pause = find(scene["objects"], "HUD/Pause")
    call = {"target": target, "method": method}
    if argument is not None:
        call["argument"] = argument
    component(pause, "Button")["onClick"] = [call]


def press(frame, button):
    return [{"frame": frame, "button": button, "down": True}, {"frame": frame + 1, "button": button, "down": False}]


def tap(frame, x, y):
    return [{"frame": frame, "pointer": "down", "x": x, "y": y}, {"frame": frame + 1, "pointer": "up", "x": x, "y": y}]


def shots():
    """name -> (scene, patched scenes, input events, frames, stored progress)."""
    content = os.path.join(ROOT, "content")
    out = {}

    menu = load_scene(content, "menu")
    # Return does what the Play button does: the level menu opens.
    play = component(find(menu["objects"], "Canvas/Buttons/Play"), "Button")["onClick"]
    component(find(menu["objects"], "Canvas/Buttons/Continue"), "Button")["onClick"] = play
    out["level-menu"] = ("menu", {"menu": menu}, press(5, "Submit"), 40, {"HigestLevel": 6, "GoldCurrent": 420})

    win = load_scene(content, PLAY)
    pause_key_calls(win, "MainConroller", "WinMission", 150)
    # The count: 0.45 s of entrance, then 1.2 s of counting; frame 90 is half-way up.
    out["win-screen"] = (PLAY, {PLAY: win}, press(40, "Pause"), 90, {"HigestLevel": 3, "GoldCurrent": 260})

    lose = load_scene(content, PLAY)
    # Hunger runs out within a second, so the crocodile dies starving.
    component(find(lose["objects"], "Player"), "PlayerController")["hunger_consume_time"] = 0.01
    pause_key_calls(lose, "Player", "Death")
    out["lose-screen"] = (PLAY, {PLAY: lose}, press(120, "Pause"), 130, {"HigestLevel": 3})

    # The pause menu's settings by keys alone: Pause, down to Settings, Enter; then down the left
    # column to the graphics row and Medium picked (the focus frame stays on it).
    keys = ["Pause", "NavigateDown", "NavigateDown", "Submit"] + ["NavigateDown"] * 6 + ["NavigateRight", "Submit"]
    events = [e for i, k in enumerate(keys) for e in press(10 + 4 * i, k)]
    out["settings"] = (PLAY, {}, events, 70, {"HigestLevel": 15, "PlayerLevel": 22, "GoldCurrent": 1450,
                                               "AllyCount": 2, "ChildCount": 1})
    return out


# Pictures whose file names always carry the size (the docs keep one of each size).
SIZED = {"settings"}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "tidemaw"))
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "screenshots"))
    ap.add_argument("--size", default="1280x720")
    ap.add_argument("--night-level", type=int, default=0, help="mission level of the night picture")
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()
    table = shots()
    if args.night_level:
        # From the menu: Return starts the highest open level.
        table["night-mission"] = ("menu", {}, press(5, "Submit"), 150, {"HigestLevel": args.night_level})
    names = args.names or list(table)
    for name in names:
        if name not in table:
            sys.exit(f"unknown picture {name!r}; one of {', '.join(table)}")
        scene, patched, events, frames, progress = table[name]
        with tempfile.TemporaryDirectory() as tmp:
            content = content_copy(tmp, patched)
            data = os.path.join(tmp, "data")
            os.makedirs(data)
            cmd = [args.binary, "--screenshot", os.path.join(args.out, name + suffix(args.size, name in SIZED) + ".png"),
                   "--frames", str(frames), "--dt", "0.02", "--seed", "1", "--scene", scene,
                   "--content", content, "--data-dir", data, "--size", args.size]
            if progress:
                seed_store(data, progress)
            if events:
                script = os.path.join(tmp, "input.json")
                with open(script, "w") as f:
                    json.dump({"events": events}, f)
                cmd += ["--input", script]
            w, h = args.size.split("x")
            env = dict(os.environ, SDL_VIDEODRIVER="x11")
            run = ["xvfb-run", "-a", "-s", f"-screen 0 {w}x{h}x24"] + cmd
            print(" ".join(run))
            subprocess.run(run, check=True, env=env)


def suffix(size, always=False):
    return "" if size == "1280x720" and not always else "-" + size


def seed_store(data, progress):
    """A store holding this progress, in the engine's prefs format: a header line with the
    CRC-32 and length of the JSON body."""
    values = {k: 1 for k in ("PlayerLevel", "HigestLevel", "HealthLevel", "EnergyLevel", "HungerLevel", "WaterLevel")}
    values["GoldCurrent"] = 0  # without it the game takes the store for a first start
    values["TutorialCompleted"] = 1  # straight into the game
    values["ControlsShown"] = 1
    values.update(progress)
    body = (json.dumps(values, indent=1) + "\n").encode()
    header = f"tidemaw-prefs 1 {zlib.crc32(body):08x} {len(body)}\n".encode()
    with open(os.path.join(data, "prefs"), "wb") as f:
        f.write(header + body)


if __name__ == "__main__":
    main()
