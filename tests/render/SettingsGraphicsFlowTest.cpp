// The settings screen's graphics rows worked as a player does: keys and taps go in as device
// events through the desktop's input mapper, each pick is written to settings.json at once and
// reaches the renderer the way the desktop hands it over, and the next start reads it back.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Simulation.h"
#include "engine/desktop/Desktop.h"
#include "engine/desktop/DesktopModule.h"
#include "engine/desktop/InputMapper.h"
#include "engine/desktop/SettingsBridge.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/MenuNavigator.h"
#include "engine/ui/UiClick.h"
#include "engine/ui/UiModule.h"
#include "game/ui/SettingsScreen.h"
#include "tests/support/TestKinds.h"

namespace {

// The input mapper, the UI module and tap() share this size. If one of them used another, a tap
// aimed at an element's centre would land elsewhere.
constexpr int kScreenW = 1280, kScreenH = 720;
const std::string kSettingsScreen = "Canvas/Settings";
const std::string kSettingsWindow = kSettingsScreen + "/Window";

// One pad plugged in (device 0 opens as instance 3).
struct OnePadPort : eng::ControllerPort {
  int open(int, std::string&) override { return 3; }
  void close(int) override {}
};

// A start of the game on one data folder: the settings file read as the desktop reads it, the
// bridge the settings screen changes it through, and a renderer that gets what a change applies.
struct Start {
  // Read again on each call of bridge->apply, so a test may set an override after construction and
  // it counts from the next pick on.
  eng::DesktopOptions options;  // no command-line overrides
  eng::Settings settings;
  eng::Renderer renderer;
  std::unique_ptr<eng::SettingsBridge> bridge;
  std::unique_ptr<eng::Simulation> sim;
  std::unique_ptr<eng::InputMapper> keys;
  // Filled by key(), pad() and tap(), and emptied by the pump during the simulation step that
  // follows.
  std::vector<SDL_Event> queue;

  // The settings are loaded before the renderer gets its options, so a renderScale of 0.6 in the
  // file shows in renderer.options() before any scene is loaded. No scene is loaded here; the
  // tests do that themselves.
  explicit Start(const std::filesystem::path& data) {
    const std::filesystem::path content = TIDEMAW_CONTENT_DIR;
    eng::Settings defaults;
    defaults.bindings = eng::Bindings::fromFile(eng::Bindings::defaults(), content / "input.json");
    const std::filesystem::path file = data / "settings.json";
    settings = eng::Settings::load(file, defaults);
    renderer.setOptions(eng::runGraphics(settings.graphics, options), false);
    std::vector<std::string> actions;
    // Read over empty bindings, not over defaults() as above, so the list holds the actions that
    // input.json itself names. Those with neither a key nor a pad button are left out.
    for (const auto& [name, b] : eng::Bindings::fromFile(eng::Bindings{}, content / "input.json").buttons) {
      if (!b.keys.empty() || !b.gamepad.empty()) actions.push_back(name);
    }
    bridge = std::make_unique<eng::SettingsBridge>(settings, file, actions);
    // Goes through runGraphics just as the start does, so an override in options still wins over a
    // pick made on the screen.
    bridge->apply = [this](const eng::Settings& s) { renderer.setOptions(eng::runGraphics(s.graphics, options), false); };
    sim = std::make_unique<eng::Simulation>(eng::SimulationOptions{content, data});
    keys = std::make_unique<eng::InputMapper>(sim->engine().input(), settings.bindings, std::make_unique<OnePadPort>());
    keys->setWindowSize(kScreenW, kScreenH);
    sim->engine().module<eng::UiModule>()->setScreenSize({float(kScreenW), float(kScreenH)});
    // The bridge is offered each event first, and one it captures never reaches the mapper. The
    // queue is cleared at the end because a key-down left in it would be sent again on the next
    // step.
    sim->engine().module<eng::DesktopModule>()->pump = [this] {
      keys->beginFrame();
      for (const SDL_Event& e : queue) {
        if (!bridge->capture(e)) keys->handle(e);
      }
      queue.clear();
    };
  }
  // The pump's lambda uses the mapper, the bridge and the queue, so it is taken away before
  // anything is torn down. The bridge outlives the simulation, whose settings screen makes its
  // changes through it.
  ~Start() {
    sim->engine().module<eng::DesktopModule>()->pump = nullptr;
    sim.reset();
    bridge.reset();
  }

  // Down and up go into separate steps, so the game sees the key held for one frame before it is
  // released. One press therefore costs two steps.
  void key(SDL_Scancode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = code;
    queue.push_back(e);
    sim->step(1);
    e.type = SDL_KEYUP;
    queue.push_back(e);
    sim->step(1);
  }
  void pad(SDL_GameControllerButton b) {
    if (!padPlugged) {
      // Queued ahead of the button in the same step, so the mapper has opened the pad by the time
      // the button event arrives.
      SDL_Event plug{};
      plug.type = SDL_CONTROLLERDEVICEADDED;
      plug.cdevice.which = 0;
      queue.push_back(plug);
      padPlugged = true;
    }
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    // Must match what OnePadPort::open returns: button events carry the instance, while the plug
    // event above carries the device index.
    e.cbutton.which = 3;
    e.cbutton.button = Uint8(b);
    queue.push_back(e);
    sim->step(1);
    e.type = SDL_CONTROLLERBUTTONUP;
    queue.push_back(e);
    sim->step(1);
  }
  bool padPlugged = false;
  // A finger down and up on the centre of the element, as the touch screen reports it.
  bool tap(const std::string& path) {
    eng::vec2 at;
    // False means nothing was sent. True says only that the finger went down and up, not that the
    // element reacted, so the tests check the outcome separately.
    if (!eng::ui::centreOf(*sim, path, at)) return false;
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 7;
    // SDL gives finger positions as a share of the window: x = 640 of 1280 goes in as 0.5.
    e.tfinger.x = at.x / kScreenW;
    e.tfinger.y = at.y / kScreenH;
    queue.push_back(e);
    sim->step(1);
    e.type = SDL_FINGERUP;
    queue.push_back(e);
    sim->step(1);
    return true;
  }
  // Empty when nothing has the focus. The settings window must exist in the loaded scene, as the
  // result of find is used unchecked.
  std::string focused() const {
    const eng::Selectable* f = sim->find(kSettingsWindow)->getComponent<eng::MenuNavigator>()->focused();
    return f ? f->gameObject()->path() : "";
  }
  // The buttons of a row that show the chosen colour.
  std::string chosen(const std::string& row) const {
    // Names are joined in child order: "" means no button is marked, and two marked ones would
    // give something like "Low,High". Comparing with a single name thus also proves that no other
    // button is marked.
    const auto* screen = sim->find(kSettingsScreen)->getComponent<SettingsScreen>();
    std::string out;
    for (const auto& b : sim->find(kSettingsWindow + "/" + row)->children()) {
      const auto* image = b->getComponent<eng::Image>();
      if (image && image->color == screen->chosen_color) out += (out.empty() ? "" : ",") + b->name();
    }
    return out;
  }
  // An element that is itself active but sits under a switched-off parent counts as not shown.
  bool shown(const std::string& path) const { return sim->find(path) && sim->find(path)->activeInHierarchy(); }
  // The menu scene with its settings screen opened by a tap.
  bool openSettings() {
    if (!sim->load("menu")) return false;
    sim->step(2);
    if (!tap("Canvas/SettingsButton")) return false;
    sim->step(1);
    return true;
  }
};

// The inner blocks end the first start before the second is built on the same folder, so the
// second one has to get the picks from settings.json.
TEST(SettingsGraphics, PickedByKeysAndTapsWrittenAppliedAndReadOnTheNextStart) {
  test::TempDir data;
  const std::filesystem::path file = data.path() / "settings.json";
  // Loads from disk each time instead of looking at run.settings, which could hold a pick that was
  // never written.
  auto reread = [&] { return eng::Settings::load(file); };
  {
    Start run(data.path());
    ASSERT_TRUE(run.sim->load("menu"));
    run.sim->step(2);
    ASSERT_TRUE(run.tap("Canvas/SettingsButton"));
    ASSERT_TRUE(run.shown(kSettingsScreen));
    run.sim->step(1);
    EXPECT_EQ(run.chosen("Quality"), "High") << "a first start's defaults";
    EXPECT_EQ(run.chosen("Scale"), "Auto");

    // Keys: down the left column from the first slider, right to Medium, Enter.
    ASSERT_EQ(run.focused(), kSettingsWindow + "/Master/Slider");
    // The count follows the screen's layout: a row added above Quality changes it here and in the
    // pad test below.
    for (int i = 0; i < 6; ++i) run.key(SDL_SCANCODE_DOWN);
    ASSERT_EQ(run.focused(), kSettingsWindow + "/Quality/Low") << "below the window size";
    run.key(SDL_SCANCODE_RIGHT);
    ASSERT_EQ(run.focused(), kSettingsWindow + "/Quality/Medium");
    run.key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(reread().graphics.quality, eng::GraphicsQuality::medium) << "written at once";
    EXPECT_EQ(run.renderer.options().quality, eng::GraphicsQuality::medium) << "applied at once";
    EXPECT_EQ(run.chosen("Quality"), "Medium");

    run.key(SDL_SCANCODE_DOWN);
    ASSERT_EQ(run.focused(), kSettingsWindow + "/Scale/Scale 75") << "the step under Medium";
    run.key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(reread().graphics.renderScale, 0.75f);
    EXPECT_EQ(run.renderer.options().renderScale, 0.75f);
    EXPECT_EQ(run.chosen("Scale"), "Scale 75");

    // Taps.
    ASSERT_TRUE(run.tap(kSettingsWindow + "/Quality/Low"));
    EXPECT_EQ(reread().graphics.quality, eng::GraphicsQuality::low);
    EXPECT_EQ(run.renderer.options().quality, eng::GraphicsQuality::low);
    EXPECT_EQ(run.chosen("Quality"), "Low");
    ASSERT_TRUE(run.tap(kSettingsWindow + "/Scale/Scale 50"));
    ASSERT_TRUE(run.tap(kSettingsWindow + "/Scale/Auto"));
    EXPECT_EQ(reread().graphics.renderScale, 0.f) << "automatic again";
    EXPECT_EQ(run.renderer.options().renderScale, 0.f);
    // The last pick before this start ends. Low and 0.5 both differ from a first start's High and
    // Auto, so defaults cannot pass for the saved values in the next block.
    ASSERT_TRUE(run.tap(kSettingsWindow + "/Scale/Scale 50"));
    EXPECT_EQ(run.renderer.options().renderScale, 0.5f);

    run.key(SDL_SCANCODE_ESCAPE);  // Back
    EXPECT_FALSE(run.shown(kSettingsScreen));
  }
  {
    Start next(data.path());
    EXPECT_EQ(next.renderer.options().quality, eng::GraphicsQuality::low) << "the next start draws with them";
    EXPECT_EQ(next.renderer.options().renderScale, 0.5f);
    ASSERT_TRUE(next.openSettings());
    EXPECT_EQ(next.chosen("Quality"), "Low");
    EXPECT_EQ(next.chosen("Scale"), "Scale 50");
  }
}

TEST(SettingsGraphics, APadPicksWithTheDpadAndA) {
  test::TempDir data;
  Start run(data.path());
  ASSERT_TRUE(run.openSettings());
  // Six presses reach Quality, as with the keys, and the seventh goes on to the Scale row under
  // it.
  for (int i = 0; i < 7; ++i) run.pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  ASSERT_EQ(run.focused(), kSettingsWindow + "/Scale/Auto");
  for (int i = 0; i < 3; ++i) run.pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  ASSERT_EQ(run.focused(), kSettingsWindow + "/Scale/Scale 100");
  run.pad(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(eng::Settings::load(data.path() / "settings.json").graphics.renderScale, 1.f);
  EXPECT_EQ(run.renderer.options().renderScale, 1.f);
  run.pad(SDL_CONTROLLER_BUTTON_DPAD_UP);
  ASSERT_EQ(run.focused(), kSettingsWindow + "/Quality/High");
  // High is what a first start already has, so the pick moves on to Medium to make a change that
  // can be seen.
  run.pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  run.pad(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(run.renderer.options().quality, eng::GraphicsQuality::medium);
  EXPECT_EQ(run.chosen("Quality"), "Medium");
}

TEST(SettingsGraphics, WhatTheCommandLineFixedHoldsForTheRunAndTheFileKeepsThePick) {
  test::TempDir data;
  Start run(data.path());
  // Set once the constructor has run, so it first matters when the tap makes bridge->apply call
  // runGraphics: Medium goes in and low comes out.
  run.options.quality = eng::GraphicsQuality::low;  // --quality low
  ASSERT_TRUE(run.openSettings());
  ASSERT_TRUE(run.tap(kSettingsWindow + "/Quality/Medium"));
  EXPECT_EQ(eng::Settings::load(data.path() / "settings.json").graphics.quality, eng::GraphicsQuality::medium);
  EXPECT_EQ(run.renderer.options().quality, eng::GraphicsQuality::low);
}

TEST(SettingsGraphics, AScaleBetweenTheStepsMarksNoneAndAStepReplacesIt) {
  test::TempDir data;
  // Written before the Start is built, since its constructor reads the file. No button stands for
  // 0.6, so chosen() comes back empty until a step is tapped.
  data.write("settings.json", R"({"version": 1, "renderScale": 0.6})");
  Start run(data.path());
  EXPECT_EQ(run.renderer.options().renderScale, 0.6f);
  ASSERT_TRUE(run.openSettings());
  EXPECT_EQ(run.chosen("Scale"), "");
  ASSERT_TRUE(run.tap(kSettingsWindow + "/Scale/Scale 100"));
  EXPECT_EQ(run.renderer.options().renderScale, 1.f);
  EXPECT_EQ(run.chosen("Scale"), "Scale 100");
}

}  // namespace
