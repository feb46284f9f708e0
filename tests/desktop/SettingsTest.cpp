/*
 * Loads and saves eng::Settings in temporary folders and checks the values, the reported Outcome,
 * the log and the bytes left on disk. Damage is treated at two levels. A bad value in readable
 * JSON falls back alone and the file stays untouched, whereas text that isn't a JSON object is
 * moved aside whole and replaced by defaults. Log lines are counted as well as searched, so that
 * one problem gives one message.
 */
#include "engine/desktop/Settings.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/platform/Paths.h"
#include "tests/support/TestKinds.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Binary mode keeps the bytes as they are, so that files holding NULs or invalid UTF-8 can be
// compared exactly.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct BadCase {
  const char* key;     // the top-level key the bad value sits under
  const char* value;   // its JSON text
  const char* quoted;  // what the log line must show of it
  // Looks only at the setting under test. The unknown key has no setting behind it, so its check
  // is always true and the log line is what counts.
  std::function<bool(const eng::Settings&)> fellBack;
};

// Each file holds one bad value next to good ones: the bad one gets its default and one log
// line naming it, the good ones are still taken.
TEST(Settings, BadValuesFallBackOneByOne) {
  const eng::Settings d;
  auto jumpIsDefault = [&](const eng::Settings& s) { return s.bindings.buttons.at("Jump") == d.bindings.buttons.at("Jump"); };
  auto horizontalIsDefault = [&](const eng::Settings& s) {
    return s.bindings.axes.at("Horizontal") == d.bindings.axes.at("Horizontal");
  };
  // Types are strict: 1 is not true, and a string is not a list of one key. The quoted text is the
  // value as JSON prints it compactly, so "[100, 100]" is looked for as "[100,100]". A renderScale
  // of 0 means automatic in memory but is refused as a number in the file.
  const BadCase cases[] = {
      {"masterVolume", "\"loud\"", "\"loud\"", [](auto& s) { return s.masterVolume == 1.0f; }},
      {"masterVolume", "1.5", "1.5", [](auto& s) { return s.masterVolume == 1.0f; }},
      {"effectsVolume", "-0.1", "-0.1", [](auto& s) { return s.effectsVolume == 1.0f; }},
      {"effectsVolume", "null", "null", [](auto& s) { return s.effectsVolume == 1.0f; }},
      {"fullscreen", "\"yes\"", "\"yes\"", [](auto& s) { return !s.fullscreen; }},
      {"fullscreen", "1", "1", [](auto& s) { return !s.fullscreen; }},
      {"vsync", "0", "0", [](auto& s) { return s.vsync; }},
      {"resolution", "[100, 100]", "[100,100]", [](auto& s) { return s.width == 1280 && s.height == 720; }},
      {"resolution", "[1920]", "[1920]", [](auto& s) { return s.width == 1280 && s.height == 720; }},
      {"resolution", "\"1920x1080\"", "\"1920x1080\"", [](auto& s) { return s.width == 1280; }},
      {"resolution", "[1920.5, 1080]", "[1920.5,1080]", [](auto& s) { return s.width == 1280; }},
      {"resolution", "[-1920, 1080]", "[-1920,1080]", [](auto& s) { return s.width == 1280; }},
      {"resolution", "[99999999999, 1080]", "[99999999999,1080]", [](auto& s) { return s.width == 1280; }},
      {"bindings", "{\"buttons\": {\"Jump\": {\"keys\": [\"NoSuchKey\"]}}}", "\"NoSuchKey\"", jumpIsDefault},
      {"bindings", "{\"buttons\": {\"Jump\": {\"keys\": \"Space\"}}}", "\"Space\"", jumpIsDefault},
      {"bindings", "{\"buttons\": {\"Jump\": {\"feet\": []}}}", "feet", jumpIsDefault},
      {"bindings", "{\"axes\": {\"Horizontal\": {\"gamepad\": \"leftq\"}}}", "\"leftq\"", horizontalIsDefault},
      {"bindings", "{\"axes\": {\"Horizontal\": {\"invert\": \"no\"}}}", "\"no\"", horizontalIsDefault},
      {"bindings", "[1, 2]", "[1,2]", jumpIsDefault},
      {"colour", "\"green\"", "colour", [](auto&) { return true; }},
      {"ads", "{\"provider\": \"elsewhere\"}", "\"elsewhere\"", [](auto& s) { return s.adsProvider == "house"; }},
      {"ads", "{\"failedLoads\": -5}", "-5", [](auto& s) { return s.adsFailedLoads == 0; }},
      // Once read as -1 (always fail), while 2^40 was refused.
      {"ads", "{\"failedLoads\": 18446744073709551615}", "18446744073709551615", [](auto& s) { return s.adsFailedLoads == 0; }},
      {"ads", "\"none\"", "\"none\"", [](auto& s) { return s.adsProvider == "house"; }},
      {"graphicsQuality", "\"ultra\"", "\"ultra\"", [](auto& s) { return s.graphics.quality == eng::GraphicsQuality::high; }},
      {"graphicsQuality", "2", "2", [](auto& s) { return s.graphics.quality == eng::GraphicsQuality::high; }},
      {"renderScale", "0.2", "0.2", [](auto& s) { return s.graphics.renderScale == 0; }},
      {"renderScale", "0", "0", [](auto& s) { return s.graphics.renderScale == 0; }},
      {"renderScale", "\"half\"", "\"half\"", [](auto& s) { return s.graphics.renderScale == 0; }},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    json doc = json::parse(R"({"musicVolume": 0.25, "fullscreen": true, "resolution": [1024, 768]})");
    // Adds the bad value, or puts it in place of the good one when the key is already there.
    doc[c.key] = json::parse(c.value);
    dir.write("settings.json", doc.dump(1));
    const std::string before = slurp(dir.path() / "settings.json");
    test::LogCapture log;
    eng::Settings::Outcome outcome;
    const eng::Settings s = eng::Settings::load(dir.path() / "settings.json", d, &outcome);
    EXPECT_EQ(outcome, eng::Settings::Outcome::Repaired) << c.key << " = " << c.value;
    EXPECT_TRUE(c.fellBack(s)) << c.key << " = " << c.value;
    ASSERT_EQ(log.lines().size(), 1u) << c.key << " = " << c.value << "\n" << log.joined();
    EXPECT_NE(log.lines()[0].find(c.key), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(c.quoted), std::string::npos) << log.lines()[0];
    if (std::string(c.key) != "musicVolume") {
      EXPECT_EQ(s.musicVolume, 0.25f) << c.key;
    }
    // Fullscreen and resolution are among the keys the cases overwrite, so each good value is
    // checked only where it survived.
    if (std::string(c.key) != "fullscreen") {
      EXPECT_TRUE(s.fullscreen) << c.key;
    }
    if (std::string(c.key) != "resolution") {
      EXPECT_EQ(s.width, 1024) << c.key;
    }
    // The player's file is left as written, to be fixed by hand.
    EXPECT_EQ(slurp(dir.path() / "settings.json"), before) << c.key;
  }
}

TEST(Settings, TheAdvertProviderAndItsFailedLoadsAreRead) {
  test::TempDir dir;
  dir.write("settings.json", R"({"ads": {"provider": "none", "failedLoads": 3}})");
  eng::Settings::Outcome outcome;
  const eng::Settings s = eng::Settings::load(dir.path() / "settings.json", eng::Settings{}, &outcome);
  EXPECT_EQ(outcome, eng::Settings::Outcome::Loaded);
  EXPECT_EQ(s.adsProvider, "none");
  EXPECT_EQ(s.adsFailedLoads, 3);
  EXPECT_EQ(eng::Settings{}.adsProvider, "house") << "our own adverts unless the player says otherwise";
}

// The folders above the file don't exist yet, so load has to create them. No temporary file may
// stay behind, and the second load must accept what the first wrote without a single complaint.
TEST(Settings, FirstRunWritesTheDefaults) {
  test::TempDir dir;
  const fs::path file = dir.path() / "config" / "tidemaw" / "settings.json";
  eng::Settings::Outcome outcome;
  EXPECT_EQ(eng::Settings::load(file, {}, &outcome), eng::Settings{});
  EXPECT_EQ(outcome, eng::Settings::Outcome::Created);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
  test::LogCapture log;
  EXPECT_EQ(eng::Settings::load(file, {}, &outcome), eng::Settings{});
  EXPECT_EQ(outcome, eng::Settings::Outcome::Loaded);
  EXPECT_TRUE(log.lines().empty()) << log.joined();
}

TEST(Settings, SavedValuesReadBackTheSame) {
  test::TempDir dir;
  eng::Settings s;
  s.masterVolume = 0.8f;
  s.effectsVolume = 0.0f;
  // Has no exact binary form, so it shows that the text written has enough digits to give back the
  // same float.
  s.musicVolume = 0.333f;
  s.fullscreen = true;
  s.vsync = false;
  s.width = 1920;
  s.height = 1080;
  s.bindings.buttons["Jump"] = {{"J", "Keypad 0"}, {"x2"}, {"leftshoulder"}};
  s.bindings.buttons["Dive"] = {{"C"}, {}, {}};
  // An empty pad axis means none, and must not come back as the default one.
  s.bindings.axes["Vertical"].gamepadAxis = "";
  s.graphics = {eng::GraphicsQuality::low, 0.65f};
  ASSERT_TRUE(s.save(dir.path() / "settings.json"));
  EXPECT_NE(slurp(dir.path() / "settings.json").find("\"graphicsQuality\": \"low\""), std::string::npos);
  // A float 0.8 widened to double would print as 0.800000011920929; a file meant for hand editing
  // should show 0.8.
  EXPECT_NE(slurp(dir.path() / "settings.json").find("0.8,"), std::string::npos);
  EXPECT_EQ(eng::Settings::load(dir.path() / "settings.json"), s);
}

// Automatic is held as 0 in memory and written as the word auto; a number in the file fixes the
// scale.
TEST(Settings, TheRenderScaleIsAutomaticUnlessFixed) {
  EXPECT_EQ(eng::Settings{}.graphics, (eng::GraphicsOptions{eng::GraphicsQuality::high, 0}));
  test::TempDir dir;
  ASSERT_TRUE(eng::Settings{}.save(dir.path() / "settings.json"));
  EXPECT_NE(slurp(dir.path() / "settings.json").find("\"renderScale\": \"auto\""), std::string::npos);
  dir.write("settings.json", R"({"graphicsQuality": "medium", "renderScale": 0.5})");
  const eng::Settings s = eng::Settings::load(dir.path() / "settings.json");
  EXPECT_EQ(s.graphics, (eng::GraphicsOptions{eng::GraphicsQuality::medium, 0.5f}));
}

// Overriding works per action, not per list: Jump names only keys, so its mouse and pad lists end
// up empty instead of keeping their defaults. Actions and axes not named keep theirs.
TEST(Settings, BindingsInTheFileOverrideOnlyWhatTheyName) {
  test::TempDir dir;
  dir.write("settings.json", R"({"bindings": {"buttons": {"Jump": {"keys": ["j"]}, "Dive": {"gamepad": ["B"]}}}})");
  const eng::Settings s = eng::Settings::load(dir.path() / "settings.json");
  const eng::Bindings d = eng::Bindings::defaults();
  EXPECT_EQ(s.bindings.buttons.at("Jump"), (eng::ButtonBinding{{"J"}, {}, {}}));  // names made canonical
  EXPECT_EQ(s.bindings.buttons.at("Dive").gamepad, std::vector<std::string>{"b"});
  EXPECT_EQ(s.bindings.buttons.at("Pause"), d.buttons.at("Pause"));
  EXPECT_EQ(s.bindings.axes, d.axes);
}

struct DamagedCase {
  const char* name;
  // A std::string and not a char pointer, because one case holds a NUL in its middle.
  std::string text;
};

TEST(Settings, ADamagedFileIsKeptAsideAndReplaced) {
  // The NUL case passes its length, 25, since a plain C string would end at the NUL: 15 characters
  // of JSON, the newline, the NUL, one control byte and the 7 of garbage. Taking the valid object
  // in front and dropping the rest would be wrong there. 1e999 is valid JSON syntax but exceeds
  // the largest double, about 1.8e308.
  const DamagedCase cases[] = {
      {"broken JSON", "{\"masterVolume\": 0.5,"},
      {"empty", ""},
      {"not an object", "[1, 2]"},
      {"not UTF-8", "{\"colour\": \"\xff\"}"},
      {"nested too deeply", std::string(5000, '[') + std::string(5000, ']')},
      // Once aborted every start: only syntax errors were caught.
      {"a volume beyond a double", "{\"masterVolume\": 1e999}"},
      {"a NUL and garbage after the document", std::string("{\"vsync\": true}\n\0\x01garbage", 25)},
      {"a 10 MB string left open", "{\"x\": \"" + std::string(10u << 20, '\xff')},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const fs::path file = dir.path() / "settings.json";
    dir.write("settings.json", c.text);
    test::LogCapture log;
    eng::Settings::Outcome outcome;
    EXPECT_EQ(eng::Settings::load(file, {}, &outcome), eng::Settings{}) << c.name;
    EXPECT_EQ(outcome, eng::Settings::Outcome::ReplacedDamaged) << c.name;
    // The player's text is kept byte for byte under a numbered name, so nothing typed by hand is
    // lost.
    EXPECT_EQ(slurp(file.string() + ".damaged-1"), c.text) << c.name;
    ASSERT_EQ(log.lines().size(), 1u) << c.name << "\n" << log.joined();
    EXPECT_NE(log.lines()[0].find("settings.json.damaged-1"), std::string::npos) << log.lines()[0];
    // Keeps the log readable: the 10 MB case must not be copied into its own error message.
    EXPECT_LT(log.lines()[0].size(), 400u) << c.name;
    // A second load finds the defaults written by the first, so the damage is reported once and
    // not at every start.
    EXPECT_EQ(eng::Settings::load(file, {}, &outcome), eng::Settings{}) << c.name;
    EXPECT_EQ(outcome, eng::Settings::Outcome::Loaded) << c.name;
  }
}

TEST(Settings, AnUnwritableFolderIsLoggedNotFatal) {
  test::TempDir dir;
  // A plain file in the folder's place makes creating the folder fail whatever the user's rights,
  // which removing write permission would not do for root.
  dir.write("blocker", "a file where the folder should be");
  test::LogCapture log;
  EXPECT_FALSE(eng::Settings{}.save(dir.path() / "blocker" / "settings.json"));
  EXPECT_FALSE(log.lines().empty());
  // load still hands back the defaults.
  EXPECT_EQ(eng::Settings::load(dir.path() / "blocker" / "settings.json"), eng::Settings{});
}

TEST(Settings, LivesInTheConfigFolder) {
  eng::PathEnv env;
  // Paths are resolved from a made-up environment, so the result doesn't depend on the machine
  // running the test.
  env.home = "/home/p";
  const eng::Paths paths = eng::Paths::resolve(env, "/data/here");
  EXPECT_EQ(eng::Settings::fileIn(paths), paths.config / "settings.json");
}

}  // namespace
