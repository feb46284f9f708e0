// A settings screen's changes through the engine's PlayerSettings: applied, written to the
// settings file at once and read back the same; a rebind takes the next key or pad button.
#include "engine/desktop/SettingsBridge.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include "tests/support/TestKinds.h"

namespace {

using Volume = eng::PlayerSettings::Volume;

SDL_Event keyDown(SDL_Scancode sc) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = sc;
  return e;
}

SDL_Event padDown(SDL_GameControllerButton b) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERBUTTONDOWN;
  e.cbutton.button = Uint8(b);
  return e;
}

// One bridge over its own settings and temporary folder. The file path is made from dir, so dir
// comes first, and the bridge comes last, so it goes before the settings it works on. The apply
// callback captures this, so a run has to stay where it was built.
struct BridgeRun {
  test::TempDir dir;
  eng::Settings settings;
  std::filesystem::path file = dir.path() / "settings.json";
  int applied = 0;
  std::unique_ptr<eng::SettingsBridge> bridge;
  BridgeRun() {
    // Gives Attack the key J and the pad button x, so that binding Jump to J later makes a
    // conflict.
    settings.bindings.buttons["Attack"] = {{"J"}, {}, {"x"}};
    bridge = std::make_unique<eng::SettingsBridge>(settings, file, std::vector<std::string>{"Jump", "Attack", "Missing"});
    bridge->apply = [this](const eng::Settings&) { ++applied; };
  }
  // Starts from plain defaults, so a change shows up here only if it really reached the file.
  eng::Settings reread() const { return eng::Settings::load(file, eng::Settings{}); }
};

TEST(SettingsBridge, EachChangeIsAppliedAndWrittenAtOnce) {
  struct Case {
    const char* what;
    std::function<void(eng::PlayerSettings&)> change;
    std::function<bool(const eng::Settings&)> holds;
  };
  const Case cases[] = {
      {"master volume", [](auto& p) { p.setVolume(Volume::master, 0.25f); }, [](const auto& s) { return s.masterVolume == 0.25f; }},
      {"music volume", [](auto& p) { p.setVolume(Volume::music, 0.5f); }, [](const auto& s) { return s.musicVolume == 0.5f; }},
      {"effects clamped", [](auto& p) { p.setVolume(Volume::effects, 7.f); }, [](const auto& s) { return s.effectsVolume == 1.f; }},
      {"full screen", [](auto& p) { p.setFullscreen(true); }, [](const auto& s) { return s.fullscreen; }},
      {"vsync", [](auto& p) { p.setVsync(false); }, [](const auto& s) { return !s.vsync; }},
      {"window size", [](auto& p) { p.setResolution(800, 600); }, [](const auto& s) { return s.width == 800 && s.height == 600; }},
      {"graphics quality", [](auto& p) { p.setGraphicsQuality(eng::GraphicsQuality::medium); },
       [](const auto& s) { return s.graphics.quality == eng::GraphicsQuality::medium; }},
      {"render scale", [](auto& p) { p.setRenderScale(0.6f); }, [](const auto& s) { return s.graphics.renderScale == 0.6f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BridgeRun run;
    // Building a bridge is enough to make its port the one that playerSettings() returns.
    ASSERT_EQ(&eng::playerSettings(), &run.bridge->port()) << "installed for the game";
    eng::PlayerSettingsValues v = run.bridge->port().values();
    v.effectsVolume = 0.5f;  // so that the clamped case is a change
    // reset() takes the values over without calling apply, so the count of 1 below belongs to the
    // change alone. With effects volume left at its default of 1, clamping 7 to 1 would change
    // nothing.
    run.bridge->port().reset(v);
    c.change(run.bridge->port());
    EXPECT_EQ(run.applied, 1);
    EXPECT_TRUE(c.holds(run.settings)) << "applied";
    EXPECT_TRUE(c.holds(run.reread())) << "written and read back";
  }
}

// capture() returns true when it swallowed the event, so the game must not see it. The steps build
// on each other: Jump is bound to J first, and the Escape check at the end relies on that.
TEST(SettingsBridge, RebindingTakesTheNextKeyOrPadButtonAndNamesConflicts) {
  BridgeRun run;
  eng::PlayerSettings& p = run.bridge->port();
  ASSERT_EQ(p.values().actions.size(), 2u) << "an action the settings lack is left out";
  EXPECT_FALSE(run.bridge->capture(keyDown(SDL_SCANCODE_K))) << "nothing waits: the game gets the key";

  p.beginRebind("Jump", eng::BindDevice::keyboard);
  // J already belongs to Attack, yet the rebind goes through: duplicates are reported by
  // conflicts(), from both sides, and not refused.
  EXPECT_TRUE(run.bridge->capture(keyDown(SDL_SCANCODE_J)));
  EXPECT_FALSE(p.rebinding());
  EXPECT_EQ(run.settings.bindings.buttons["Jump"].keys, std::vector<std::string>{"J"});
  EXPECT_EQ(run.reread().bindings.buttons["Jump"].keys, std::vector<std::string>{"J"}) << "written";
  EXPECT_EQ(p.conflicts("Jump", eng::BindDevice::keyboard), std::vector<std::string>{"Attack"});
  EXPECT_EQ(p.conflicts("Attack", eng::BindDevice::keyboard), std::vector<std::string>{"Jump"});

  p.beginRebind("Attack", eng::BindDevice::gamepad);
  EXPECT_TRUE(run.bridge->capture(keyDown(SDL_SCANCODE_K))) << "a key while a pad button is awaited is swallowed";
  // The wrong kind of device doesn't end the wait; only the pad button that follows does.
  EXPECT_TRUE(p.rebinding());
  EXPECT_TRUE(run.bridge->capture(padDown(SDL_CONTROLLER_BUTTON_Y)));
  EXPECT_EQ(run.settings.bindings.buttons["Attack"].gamepad, std::vector<std::string>{"y"});
  EXPECT_EQ(run.settings.bindings.buttons["Attack"].keys, std::vector<std::string>{"J"}) << "keys untouched";

  p.beginRebind("Jump", eng::BindDevice::keyboard);
  // Remembers the count so that giving up can be shown to apply nothing; the binding text then
  // still reads J.
  const int applied = run.applied;
  EXPECT_TRUE(run.bridge->capture(keyDown(SDL_SCANCODE_ESCAPE)));
  EXPECT_FALSE(p.rebinding()) << "Escape gives up";
  EXPECT_EQ(run.applied, applied);
  EXPECT_EQ(p.bindingText("Jump", eng::BindDevice::keyboard), "J");
}

// While a bridge lives, the global settings port is its own; once it is destroyed,
// playerSettings() has to return another object, or the game would hold a dangling reference.
TEST(SettingsBridge, GoingAwayLeavesTheGameTheInMemorySettings) {
  eng::PlayerSettings* port = nullptr;
  {
    BridgeRun run;
    port = &run.bridge->port();
    EXPECT_EQ(&eng::playerSettings(), port);
  }
  // Compares the address only; the object it pointed to is already gone.
  EXPECT_NE(&eng::playerSettings(), port);
  eng::playerSettings().setVolume(Volume::master, 0.5f);  // still safe to use
}

}  // namespace
