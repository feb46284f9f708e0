// The game's bindings file: merged over the engine's defaults, written into a first run's
// settings, overridden by the player's file, and read by the mapper like any other table.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/desktop/InputMapper.h"
#include "engine/desktop/Settings.h"
#include "engine/platform/Input.h"
#include "tests/support/TestKinds.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The content directory is a build-time macro, so these tests read the game's own input.json, and
// a binding changed there has to be changed in the table below too.
const fs::path kGameFile = fs::path(TIDEMAW_CONTENT_DIR) / "input.json";

// Every open fails with -1 and a reason, so the mapper runs with no controller attached and pad
// input arrives only as events the test builds.
struct NoPads : eng::ControllerPort {
  int open(int, std::string& why) override {
    why = "none here";
    return -1;
  }
  void close(int) override {}
};

// Only the type and scancode are set and the rest stays zero, so a binding has to be matched by
// physical key, not by keysym.sym.
SDL_Event keyEvent(SDL_Scancode sc, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = sc;
  return e;
}

TEST(GameBindings, TheGameFileReadsCleanlyOverTheEngineDefaults) {
  test::LogCapture log;
  // Starts true so that the check below passes only if fromFile itself writes false.
  bool bad = true;
  const eng::Bindings b = eng::Bindings::fromFile(eng::Bindings::defaults(), kGameFile, &bad);
  EXPECT_FALSE(bad) << log.joined();
  struct Button {
    const char* name;
    eng::ButtonBinding binding;
  };
  // Each binding lists keys, then mouse buttons, then gamepad buttons; Orbit alone has a mouse
  // entry and no key.
  const Button buttons[] = {
      {"Jump", {{"Space"}, {}, {"a"}}},
      {"Attack", {{"J"}, {}, {"x"}}},
      {"Dash", {{"Left Shift"}, {}, {"b"}}},
      {"Eat", {{"E"}, {}, {"y"}}},
      {"Ally", {{"Q"}, {}, {"rightshoulder"}}},
      {"Pause", {{"Escape"}, {}, {"start"}}},
      {"Orbit", {{}, {"right"}, {}}},
  };
  for (const Button& x : buttons) {
    // Fatal, because at() on the next line would throw for a missing name.
    ASSERT_TRUE(b.buttons.count(x.name)) << x.name;
    EXPECT_EQ(b.buttons.at(x.name), x.binding) << x.name;
  }
  EXPECT_EQ(b.axes.at("Look X"), (eng::AxisBinding{{}, {}, "rightx", false}));
  // The final true flips the axis: SDL reports a stick pushed up as negative, and Look Y has to
  // read positive for it.
  EXPECT_EQ(b.axes.at("Look Y"), (eng::AxisBinding{{}, {}, "righty", true}));
  // The engine's own entries are still there; no game action takes the left mouse button,
  // which presses on-screen buttons.
  EXPECT_EQ(b.axes.at("Horizontal"), eng::Bindings::defaults().axes.at("Horizontal"));
  EXPECT_EQ(b.buttons.at("Submit"), eng::Bindings::defaults().buttons.at("Submit"));
  for (const char* name : {"Jump", "Attack", "Dash", "Eat", "Ally", "Pause", "Orbit"}) {
    for (const auto& m : b.buttons.at(name).mouse) EXPECT_NE(m, "left") << name;
  }
}

TEST(GameBindings, AMissingOrBrokenFileIsOneLineAndTheBase) {
  test::TempDir dir;
  dir.write("broken.json", "{ \"buttons\": { \"Attack\": ");
  // Well-formed JSON with one bad key name: Bite's key is dropped with a message while Attack
  // beside it survives.
  dir.write("half.json", R"({ "buttons": { "Attack": {"keys": ["J"]}, "Bite": {"keys": ["Nope"]} } })");
  struct Case {
    const char* file;
    const char* line;
    bool hasAttack;
  };
  const Case cases[] = {
      {"none.json", "none.json; the engine's default bindings only", false},
      {"broken.json", "broken.json:1", false},
      {"half.json", "\"Bite\": \"keys\": unknown name \"Nope\"; dropped", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test::LogCapture log;
    const eng::Bindings b = eng::Bindings::fromFile(eng::Bindings::defaults(), dir.path() / c.file);
    // Exactly one line: a silent fallback fails here, and so does a second message about the same
    // file.
    ASSERT_EQ(log.lines().size(), 1u) << log.joined();
    EXPECT_TRUE(log.has(c.line)) << log.joined();
    // The engine defaults have no Attack, so its presence shows whether anything from the file was
    // merged.
    EXPECT_EQ(b.buttons.count("Attack") > 0, c.hasAttack);
    EXPECT_EQ(b.buttons.at("Jump"), eng::Bindings::defaults().buttons.at("Jump"));
  }
}

TEST(GameBindings, FirstRunWritesThemAndThePlayerOverrideWins) {
  test::TempDir dir;
  eng::Settings defaults;
  defaults.bindings = eng::Bindings::fromFile(eng::Bindings::defaults(), kGameFile);
  const fs::path file = dir.path() / "settings.json";
  // No settings file exists yet, so this load returns the defaults and also creates the file
  // parsed next.
  EXPECT_EQ(eng::Settings::load(file, defaults).bindings, defaults.bindings);
  std::ifstream in(file);
  const json written = json::parse(in);
  EXPECT_EQ(written["bindings"]["buttons"]["Attack"]["keys"], json::array({"J"}));

  // The player moved Attack to K; everything else stays the game's.
  dir.write("settings.json", R"({"bindings": {"buttons": {"Attack": {"keys": ["K"], "gamepad": ["x"]}}}})");
  const eng::Settings s = eng::Settings::load(file, defaults);
  // The player's key list replaces the game's: the result is K alone, not J and K.
  EXPECT_EQ(s.bindings.buttons.at("Attack").keys, std::vector<std::string>{"K"});
  EXPECT_EQ(s.bindings.buttons.at("Eat"), defaults.bindings.buttons.at("Eat"));
  EXPECT_EQ(s.bindings.axes.at("Look Y"), defaults.bindings.axes.at("Look Y"));
}

TEST(GameBindings, TheMapperDrivesTheGameActions) {
  eng::Input input;
  eng::InputMapper m(input, eng::Bindings::fromFile(eng::Bindings::defaults(), kGameFile), std::make_unique<NoPads>());
  m.handle(keyEvent(SDL_SCANCODE_J, true));
  m.handle(keyEvent(SDL_SCANCODE_E, true));
  EXPECT_TRUE(input.button("Attack"));
  EXPECT_TRUE(input.button("Eat"));
  EXPECT_FALSE(input.button("Dash"));
  SDL_Event right{};
  right.type = SDL_MOUSEBUTTONDOWN;
  right.button.button = SDL_BUTTON_RIGHT;
  m.handle(right);
  EXPECT_TRUE(input.button("Orbit"));
  EXPECT_FALSE(input.pointerHeld()) << "the right button is not the pointer";
  SDL_Event stick{};
  stick.type = SDL_CONTROLLERAXISMOTION;
  stick.caxis.axis = SDL_CONTROLLER_AXIS_RIGHTY;
  // The lowest 16-bit value, one further from zero than the highest, 32767; after the flip it
  // still has to read exactly 1.0.
  stick.caxis.value = -32768;  // pushed up
  m.handle(stick);
  EXPECT_EQ(input.axisRaw("Look Y"), 1.0f);
  // The right stick must not leak into the movement axis.
  EXPECT_EQ(input.axisRaw("Vertical"), 0.0f);
}

}  // namespace
