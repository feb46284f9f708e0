// tidemaw in a browser page. main() mounts the saves folder on IndexedDB and reads it back;
// the page then calls tidemaw_start with the page address's options:
//   scene=NAME  seed=N  ads=none|house  script=PATH (an input script the page put into the file system)
//   report=N    (after N frames the page is given a state summary: tests read it)
#include <emscripten.h>

#include <charconv>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "engine/browser/Browser.h"
#include "engine/core/Log.h"

namespace {

std::map<std::string, std::string> parseOptions(std::string_view text) {
  std::map<std::string, std::string> out;
  while (!text.empty()) {
    const size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    const size_t eq = pair.find('=');
    if (eq != std::string_view::npos && eq > 0) out[std::string(pair.substr(0, eq))] = std::string(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
  return out;
}

long number(const std::map<std::string, std::string>& o, const char* key, long fallback) {
  auto it = o.find(key);
  if (it == o.end()) return fallback;
  long v = 0;
  const auto [end, ec] = std::from_chars(it->second.data(), it->second.data() + it->second.size(), v);
  if (ec != std::errc() || end != it->second.data() + it->second.size() || v < 0) {
    eng::log::warn("page option " + std::string(key) + " is not a number; ignored");
    return fallback;
  }
  return v;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void tidemaw_start(const char* options) {
  const auto o = parseOptions(options ? options : "");
  eng::BrowserOptions b;
  if (auto it = o.find("scene"); it != o.end()) b.scene = it->second;
  b.seed = uint64_t(number(o, "seed", 1));
  if (auto it = o.find("ads"); it != o.end()) {
    if (it->second == "none" || it->second == "house") b.ads = it->second;
    else eng::log::warn("page option ads is none or house; ignored");
  }
  b.reportAfterFrames = number(o, "report", 0);
  if (auto it = o.find("script"); it != o.end()) {
    auto parsed = eng::InputScript::load(it->second);
    if (parsed) b.script = std::move(parsed.script);
    else eng::log::warn("input script: " + parsed.error);
  }
  std::string error;
  if (!eng::startBrowser(std::move(b), error)) {
    std::fprintf(stderr, "tidemaw: %s\n", error.c_str());
    EM_ASM({ if (Module.tidemawFailed) Module.tidemawFailed(UTF8ToString($0)); }, error.c_str());
  }
}

int main() {
  // Saves live in IndexedDB; they are read back before the game starts.
  EM_ASM({
    FS.mkdir('/save');
    FS.mount(IDBFS, {}, '/save');
    FS.syncfs(true, function(err) {
      if (err) console.warn('tidemaw: saved files could not be read from lasting storage: ' + err);
      Module.ccall('tidemaw_start', null, ['string'], [Module.tidemawOptions || '']);
    });
  });
  return 0;
}
