// tidemaw: the game in a window, or the headless runner:
//   tidemaw --headless --scene NAME --frames N [--dt S] [--seed S] [--data-dir DIR]
//           [--content DIR] [--input script.json] [--record script.json] [--dump state.json|-]
//   tidemaw --screenshot out.png --frames N --scene NAME [--seed S] [--input script.json] [--size WxH]
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/Dump.h"
#include "engine/core/Engine.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/platform/Ads.h"
#include "engine/platform/ScriptedAds.h"
#include "engine/platform/WebModule.h"
#if TIDEMAW_DESKTOP
#include "engine/desktop/Bindings.h"
#include "engine/desktop/Desktop.h"
#endif

namespace {

constexpr const char* kUsage = R"(Usage: tidemaw [options]

  --headless            run without window or sound (scripted input, state dump)
  --scene NAME          scene to load (default: the project's first scene)
  --frames N            frames to run headless (default 600) or before a screenshot (60)
  --dt SECONDS          frame time of a headless frame (default 0.02)
  --seed N              seed of the random source (default 1)
  --data-dir DIR        keep progress, settings and logs in DIR
  --content DIR         load scenes, prefabs, models and sounds from DIR
  --input FILE          feed input from a script
  --record FILE         write the input of this run as a script
  --dump FILE           write the final state as JSON ("-" for standard output)
  --online              let headless runs download and open addresses (off, so a run repeats exactly)
  --ads PROVIDER        adverts: house (our own), none or scripted (default: the settings
                        file's, house; none for --headless and --screenshot runs)
  --ads-script FILE     how the scripted provider answers (JSON; see engine/platform/ScriptedAds.h)
  --fullscreen          play full screen (F11 or Alt+Enter switches)
  --windowed            play in a window
  --size WxH            window size in points (default: as last time, else 1280x720)
  --no-vsync            do not wait for the display's refresh
  --quality LEVEL       graphics quality for this run: low, medium or high (default: the
                        settings file's, high)
  --render-scale S      draw the 3D view at S (0.5 to 1) of the window per side, or auto
                        (default: the settings file's, auto; 1 in a screenshot run)
  --screenshot FILE     render --frames frames of --dt seconds, write the last one as PNG
  --log-level LEVEL     debug, info, warn or error (default warn on the terminal)
  --dev                 developer tools (the debug panel); a development build only
  --help                show this help
  --version             show the version
)";

// Holds the parsed command line. An empty string, an unset optional or a zero size means the flag
// was not given, so later code can tell a default from a choice: main() picks defaultContent() for
// an empty content, and hands quality and renderScale on unset.
struct Args {
  bool headless = false;
  bool online = false;
  bool dev = false;
  std::string scene;
  long frames = 600;
  double dt = 0.02;
  uint64_t seed = 1;
  std::string dataDir, content, input, record, dump, logLevel, ads, adsScript;
  // Desktop front end.
  std::optional<bool> fullscreen;
  int width = 0, height = 0;
  bool vsync = true;
  std::optional<eng::GraphicsQuality> quality;
  std::optional<float> renderScale;  // 0: automatic
  // Needed because frames already holds 600, the headless default. Without --frames a desktop run
  // gets 60 instead, and an explicit --frames 600 would otherwise look the same as no flag.
  bool framesGiven = false;
  std::string screenshot;
};

// Ends the process with status 2, so the code after a failed check never runs and callers need no
// else branch. Failures met later in main(), such as a missing content folder, give 1.
[[noreturn]] void usageError(const std::string& message) {
  std::fprintf(stderr, "tidemaw: %s\nTry 'tidemaw --help'.\n", message.c_str());
  std::exit(2);
}

// Accepts the text only if from_chars() uses up all of it, so "12x", " 5", "+5" and an empty text
// are refused, as is a number outside T's range. An unsigned T takes no minus sign, which makes
// --seed -1 a usage error.
template <class T>
T number(std::string_view flag, std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) {
    usageError("bad value for " + std::string(flag) + ": \"" + std::string(text) + "\"");
  }
  return value;
}

// Reads the flags from left to right, so the last value of a repeated flag wins, and then checks
// how they combine. Bad input ends in usageError(), so main() gets an Args only when the checks
// here have passed. --help and --version act at once, before the flags after them are looked at.
// The log level is kept as text and checked in main().
Args parse(int argc, char** argv) {
  Args a;
  // Flags whose value is stored as plain text. The pointers lead into a, so they hold only while
  // parse() runs. A new text option needs a field in Args, an entry here and a line in kUsage.
  std::map<std::string_view, std::string*> strings = {{"--scene", &a.scene},     {"--data-dir", &a.dataDir},
                                                      {"--content", &a.content}, {"--input", &a.input},
                                                      {"--record", &a.record},   {"--dump", &a.dump},
                                                      {"--log-level", &a.logLevel},
                                                      {"--ads", &a.ads}, {"--ads-script", &a.adsScript},
                                                      {"--screenshot", &a.screenshot}};
  for (int i = 1; i < argc; ++i) {
    std::string_view flag = argv[i];
    // Takes the next argument and moves i past it, so a branch must call it just once: a second
    // call would swallow the flag that follows. It does not look at what it takes, which is why
    // "--dump -" works.
    auto value = [&]() -> std::string_view {
      if (i + 1 >= argc) usageError(std::string(flag) + " needs a value");
      return argv[++i];
    };
    if (flag == "--help" || flag == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (flag == "--version") {
      std::printf("tidemaw %s\n", TIDEMAW_VERSION);
      std::exit(0);
    } else if (flag == "--headless") {
      a.headless = true;
    } else if (flag == "--online") {
      a.online = true;
    } else if (flag == "--dev") {
      // Release builds leave the tools out; saying so beats a run without them.
      if (!TIDEMAW_DEVELOPMENT) usageError("--dev needs a development build (cmake -DTIDEMAW_DEVELOPMENT=ON)");
      a.dev = true;
    } else if (auto it = strings.find(flag); it != strings.end()) {
      *it->second = std::string(value());
      // An empty value is refused because main() reads an empty string as a flag that was not
      // given.
      if (it->second->empty()) usageError(std::string(flag) + " needs a value");
    } else if (flag == "--fullscreen") {
      // Stays unset when neither --fullscreen nor --windowed is given; of the two, the later one
      // wins.
      a.fullscreen = true;
    } else if (flag == "--windowed") {
      a.fullscreen = false;
    } else if (flag == "--no-vsync") {
      a.vsync = false;
    } else if (flag == "--quality") {
      eng::GraphicsQuality q;
      if (!eng::qualityFromName(value(), q)) usageError("--quality is low, medium or high");
      a.quality = q;
    } else if (flag == "--render-scale") {
      const std::string_view v = value();
      const float scale = v == "auto" ? 0.0f : number<float>(flag, v);
      // Inside Args 0 stands for automatic, so the number alone cannot tell "auto" from a typed
      // "0". The second test looks at the text and refuses the typed one.
      if (!eng::validRenderScale(scale) || (scale == 0 && v != "auto")) usageError("--render-scale is auto or 0.5 to 1");
      a.renderScale = scale;
    } else if (flag == "--size") {
      const std::string_view v = value();
      // Splits at the first x: "1280x720" gives 1280 and 720. A second x, as in "100x200x3", stays
      // in the height part "200x3", which number() refuses.
      const std::size_t x = v.find('x');
      if (x == std::string_view::npos) usageError("--size is WIDTHxHEIGHT, e.g. 1280x720");
      a.width = number<int>(flag, v.substr(0, x));
      a.height = number<int>(flag, v.substr(x + 1));
      if (a.width < 64 || a.height < 64 || a.width > 16384 || a.height > 16384) usageError("--size is 64x64 to 16384x16384");
    } else if (flag == "--frames") {
      a.framesGiven = true;
      a.frames = number<long>(flag, value());
      // 0 is allowed: a headless run then loads the scene and can dump it without stepping a
      // frame.
      if (a.frames < 0) usageError("--frames is not negative");
    } else if (flag == "--dt") {
      a.dt = number<double>(flag, value());
      // Written as a negated range so that NaN, which from_chars() can parse, fails too; testing
      // for dt <= 0 or dt > 1 would let it through. 1 itself is accepted, 0 is not.
      if (!(a.dt > 0 && a.dt <= 1)) usageError("--dt is between 0 and 1 second");
    } else if (flag == "--seed") {
      a.seed = number<uint64_t>(flag, value());
    } else {
      usageError("unknown option \"" + std::string(flag) + "\"");
    }
  }
  // The checks from here on need more than one flag, so they wait for the end of the loop; that
  // way the order of the flags does not matter.
  if (a.headless && !a.screenshot.empty()) usageError("--screenshot draws a frame; leave out --headless");
  if (!a.ads.empty() && a.ads != "house" && a.ads != "none" && a.ads != "scripted") usageError("--ads is house, none or scripted");
  // A script alone implies the scripted provider. This must come before the next check, which
  // would otherwise refuse --ads-script given without --ads; as it stands, it refuses only a
  // script combined with house or none.
  if (!a.adsScript.empty() && a.ads.empty()) a.ads = "scripted";
  if (!a.adsScript.empty() && a.ads != "scripted") usageError("--ads-script is for --ads scripted");
  return a;
}

// Writes the state to standard output for "-", else replaces the target file. False means the file
// could not be opened or written, and main() turns that into exit status 1.
bool writeDump(const std::string& target, const eng::Json& state) {
  const std::string text = eng::dumpText(state);
  if (target == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return true;
  }
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out << text;
  // close() flushes what is still buffered and sets the stream's fail state if that goes wrong, so
  // the test has to come after it. A failed open shows up in the same test.
  out.close();
  if (!out) {
    std::fprintf(stderr, "tidemaw: cannot write the dump to %s\n", target.c_str());
    return false;
  }
  return true;
}


// An installed game keeps its content beside the binary (PREFIX/share/tidemaw/content); a
// build tree uses the source folder it was built from.
std::filesystem::path defaultContent() {
  std::error_code ec;
  // On Linux this link names the running binary, whatever the working directory is. Where it
  // cannot be read, ec is set and the build's own folder is returned.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Goes up two levels: PREFIX/bin/tidemaw leads to PREFIX, to which the share folder is added.
    const std::filesystem::path installed = exe.parent_path().parent_path() / "share" / "tidemaw" / "content";
    if (std::filesystem::is_directory(installed, ec)) return installed;
  }
  return TIDEMAW_CONTENT_DIR;
}

}  // namespace

// Checks the log level, content folder, input script and adverts script before either front end
// starts, so a bad one ends the run without a window. Without --headless the options are copied
// into DesktopOptions and runDesktop() gives the exit status. With it, the rest of main() sets up
// an Engine, steps it and writes the results.
int main(int argc, char** argv) {
  Args args = parse(argc, argv);
  if (!args.logLevel.empty()) {
    static const std::map<std::string_view, eng::LogLevel> levels = {
        {"debug", eng::LogLevel::Debug}, {"info", eng::LogLevel::Info}, {"warn", eng::LogLevel::Warn}, {"error", eng::LogLevel::Error}};
    auto it = levels.find(args.logLevel);
    if (it == levels.end()) usageError("--log-level is debug, info, warn or error");
    // With the levels rising from Debug to Error, the log's own level is never set above Info:
    // "error" quiets the terminal while the log still takes info lines, and "debug" lowers both.
    eng::log::setLevel(std::min(it->second, eng::LogLevel::Info));
    eng::log::setStderrLevel(it->second);
  }
  const std::filesystem::path content = args.content.empty() ? defaultContent() : std::filesystem::path(args.content);
  if (!std::filesystem::is_directory(content)) {
    std::fprintf(stderr, "tidemaw: no content folder at %s\n", content.string().c_str());
    return 1;
  }
  std::optional<eng::InputScript> script;
  if (!args.input.empty()) {
    auto parsed = eng::InputScript::load(args.input);
    if (!parsed) {
      std::fprintf(stderr, "tidemaw: %s\n", eng::log::printable(parsed.error, eng::log::kMaxLineBytes).c_str());
      return 1;
    }
    script = std::move(parsed.script);
#if TIDEMAW_DESKTOP
    // The names the game's bindings give, and the mouse's own axes.
    const eng::Bindings bindings = eng::Bindings::fromFile(eng::Bindings::defaults(), content / "input.json");
    std::vector<std::string> axes = {"Mouse X", "Mouse Y", "Mouse ScrollWheel"}, buttons;
    for (const auto& [name, a] : bindings.axes) axes.push_back(name);
    for (const auto& [name, b] : bindings.buttons) buttons.push_back(name);
    script->warnUnknownNames(axes, buttons, args.input);
#endif
  }
  std::string adsScript;
  if (!args.adsScript.empty()) {
    std::ifstream in(args.adsScript, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    // Parsed here just to report a bad file early and by name; the result is dropped and the text
    // itself is handed on. A file that did not open leaves in failed and error empty, so the
    // message below is chosen by in.
    if (!in || !eng::ScriptedAds::fromJson(text.str(), error)) {
      std::fprintf(stderr, "tidemaw: %s: %s\n", args.adsScript.c_str(), in ? error.c_str() : "cannot read it");
      return 1;
    }
    adsScript = text.str();
  }

  if (!args.headless) {
#if TIDEMAW_DESKTOP
    eng::DesktopOptions d;
    d.content = content;
    d.dataDir = args.dataDir;
    d.scene = args.scene;
    d.seed = args.seed;
    // The headless path below moves script as well; this branch returns in both kinds of build, so
    // only one of the two moves runs.
    d.script = std::move(script);
    d.fullscreen = args.fullscreen;
    d.width = args.width;
    d.height = args.height;
    d.vsync = args.vsync;
    d.quality = args.quality;
    d.renderScale = args.renderScale;
    d.online = args.online;
    d.ads = args.ads;
    d.adsScript = adsScript;
    d.developmentTools = args.dev;
    d.screenshot = args.screenshot;
    d.frames = args.framesGiven ? args.frames : 60;
    d.dt = args.dt;
    return eng::runDesktop(std::move(d));
#else
    std::fprintf(stderr, "tidemaw: this build has no desktop front end; run with --headless\n");
    return 2;
#endif
  }

  // The input script, the offline switch, the advert provider and the recording are all set up
  // between here and loadScene(), so they are in place before the scene is loaded.
  eng::Engine engine(eng::EngineOptions{content, args.dataDir, args.seed, true});
  engine.setInputScript(std::move(script));
  engine.app().setDevelopmentTools(args.dev);
  if (!args.online) {
    eng::web().setOffline(true);
    // A bot's tap on a link must not start the player's browser: offline runs open nothing.
    engine.app().setOpener(+[](const std::string& url) {
      eng::log::info("headless run: not opening " + eng::log::printable(url, 200));
      return true;
    });
  }
  // An empty --ads becomes "none" here, whatever the settings file says; the desktop branch passes
  // it on empty.
  eng::ads().useProvider(args.ads.empty() ? "none" : args.ads, eng::AdsProviderOptions{0, adsScript});
  if (!args.record.empty()) engine.input().startRecording();
  const std::string sceneName = args.scene.empty() ? engine.firstScene() : args.scene;
  std::string error;
  // A failed load ends the run here, so neither --record nor --dump writes a file.
  if (!engine.loadScene(sceneName, &error)) {
    // The engine has logged it; say it here only when its log does not reach the terminal.
    if (eng::log::stderrLevel() > eng::LogLevel::Error) std::fprintf(stderr, "tidemaw: %s\n", eng::log::printable(error, eng::log::kMaxLineBytes).c_str());
    return 1;
  }
  // Each frame gets the same dt instead of clock time: 600 frames of 0.02 make 12 seconds however
  // fast they run. A quit request ends the loop early, and the record and the dump are still
  // written.
  for (long i = 0; i < args.frames && !engine.app().quitRequested(); ++i) engine.frame(float(args.dt));

  int status = 0;
  if (!args.record.empty()) {
    auto recorder = engine.input().stopRecording();
    // Having no recorder counts as a failed save. The dump is still tried afterwards, and either
    // failure makes the status 1.
    if (!recorder || !recorder->save(args.record)) status = 1;
  }
  if (!args.dump.empty() && !writeDump(args.dump, eng::dumpState(engine))) status = 1;
  return status;
}
