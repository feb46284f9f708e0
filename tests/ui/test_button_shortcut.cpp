// A named input button presses the on-screen Button on the same object, with the same rules
// as a tap: only a live, pressable button that is the topmost pointer target at its centre.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/platform/InputScript.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonShortcut.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiClick.h"
#include "tests/support/TestKinds.h"
#include "tests/ui/QuietLog.h"

namespace {

// Counts presses from the far end of the chain: the scene's onClick reaches Count by name, so a
// press is counted only once the button has really fired.
class TShortcutCount : public eng::Component {
 public:
  int presses = 0;
  void Count() { ++presses; }
};

}  // namespace

TIDEMAW_COMPONENT(TShortcutCount) { d.method("Count", &TShortcutCount::Count); }

namespace {

// The button sits mid-screen with a label that takes the pointer on it and a badge over one
// corner; later in the tree lie the panels that can cover it.
const char* kScene = R"({ "objects": [
  { "name": "Events", "components": [ { "type": "EventSystem" } ] },
  { "name": "Counter", "components": [ { "type": "TShortcutCount" } ] },
  { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
    { "name": "Inner", "components": [ { "type": "Canvas" } ], "children": [
      { "name": "Jump", "components": [
        { "type": "UiRect", "sizeDelta": [100, 100] }, { "type": "Image" },
        { "type": "Button", "onClick": [ { "target": "Counter", "method": "Count" } ] },
        { "type": "ButtonShortcut", "button": "Jump" } ], "children": [
        { "name": "Label", "components": [ { "type": "UiRect", "sizeDelta": [60, 30] }, { "type": "Image" } ] } ] } ] },
    { "name": "Badge", "position": [40, 40, 0], "components": [ { "type": "UiRect", "sizeDelta": [30, 30] }, { "type": "Image" } ] },
    { "name": "Panel", "active": false, "components": [
      { "type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] }, { "type": "Image" } ] },
    { "name": "Veil", "components": [
      { "type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
      { "type": "Image", "raycastTarget": false } ] } ] },
  { "name": "Top", "components": [ { "type": "Canvas", "sortOrder": 1, "enabled": false } ], "children": [
    { "name": "Popup", "components": [ { "type": "UiRect", "sizeDelta": [300, 300] }, { "type": "Image" } ] } ] } ] })";

// Loads the scene afresh for each test, so changes made to it don't reach the next one.
class ButtonShortcutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file has to be in place before the load, which finds it by the bare name "shortcut"
    // under the content folder.
    dir.write("scenes/shortcut.json", kScene);
    eng::SimulationOptions o;
    o.content = dir.path();
    sim = std::make_unique<eng::Simulation>(o);
    std::string error;
    ASSERT_TRUE(sim->load("shortcut", &error)) << error;
    sim->step();
    // Both pointers belong to objects inside the simulation and are only good while it lives.
    counter = sim->component<TShortcutCount>("Counter");
    button = sim->component<eng::Button>("Canvas/Inner/Jump");
  }
  // Holds `name` down for `held` frames, then lets go; returns the presses counted.
  int hold(const std::string& name, int held) {
    // Events are stamped from the current frame, so a test can call this repeatedly. At frame 7
    // with `held` 5, the button goes down on frame 7 and up on frame 12.
    const int64_t f = eng::Time::frameCount();
    const std::string text = R"({"events": [{"frame": )" + std::to_string(f) + R"(, "button": ")" + name +
                             R"(", "down": true}, {"frame": )" + std::to_string(f + held) + R"(, "button": ")" +
                             name + R"(", "down": false}]})";
    auto parsed = eng::InputScript::parse(text, "shortcut");
    EXPECT_TRUE(parsed) << parsed.error;
    sim->engine().setInputScript(std::move(parsed.script));
    const int before = counter->presses;
    // The extra frame lets the release play out too, so the next call starts with the button up.
    sim->step(held + 1);
    // The counter runs on through the whole test, so only the difference belongs to this call.
    return counter->presses - before;
  }

  // Members are destroyed in reverse order, so the simulation goes first, while its content folder
  // and the log capture still exist.
  test::TempDir dir;
  uitest::QuietLog logs;
  std::unique_ptr<eng::Simulation> sim;
  TShortcutCount* counter = nullptr;
  eng::Button* button = nullptr;
};

TEST_F(ButtonShortcutTest, PressesOncePerPressOfItsOwnButton) {
  EXPECT_EQ(hold("Jump", 1), 1);
  EXPECT_EQ(hold("Jump", 5), 1);  // held down: one press, not one a frame
  // A script button with another name reaches the same scene and must leave the count alone.
  EXPECT_EQ(hold("Fire1", 1), 0);
}

TEST_F(ButtonShortcutTest, PressesOnlyWhatATapCouldPress) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas can't capture and get the simulation passed in.
    // False takes away one condition for a press; true puts it back.
    void (*change)(eng::Simulation&, bool on);
  };
  const Case cases[] = {
      {"not pressable", [](eng::Simulation& s, bool on) { s.component<eng::Button>("Canvas/Inner/Jump")->interactable = on; }},
      {"button switched off", [](eng::Simulation& s, bool on) { s.component<eng::Button>("Canvas/Inner/Jump")->setEnabled(on); }},
      {"object hidden", [](eng::Simulation& s, bool on) { s.find("Canvas/Inner/Jump")->setActive(on); }},
      {"a parent hidden", [](eng::Simulation& s, bool on) { s.find("Canvas/Inner")->setActive(on); }},
      {"a canvas above switched off", [](eng::Simulation& s, bool on) { s.component<eng::Canvas>("Canvas/Inner")->setEnabled(on); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(*sim, false);
    EXPECT_EQ(hold("Jump", 1), 0);
    c.change(*sim, true);
    // Exactly one press after restoring: the shortcut works again, and the press made while it was
    // blocked was dropped, not saved up. It also shows that the shared scene is whole again for
    // the next case.
    EXPECT_EQ(hold("Jump", 1), 1);
  }
}

TEST_F(ButtonShortcutTest, APanelThatTakesThePointerOverItStopsIt) {
  struct Case {
    const char* what;
    // The opposite sense to the test above: here true puts the cover in place and false lifts it.
    void (*cover)(eng::Simulation&, bool on);
  };
  const Case cases[] = {
      {"a later panel in its canvas", [](eng::Simulation& s, bool on) { s.find("Canvas/Panel")->setActive(on); }},
      {"a panel on a canvas drawn above",
       [](eng::Simulation& s, bool on) { s.component<eng::Canvas>("Top")->setEnabled(on); }},
      {"a see-through panel made to take the pointer",
       [](eng::Simulation& s, bool on) { s.component<eng::Image>("Canvas/Veil")->raycastTarget = on; }},
  };
  // The starting point for the cases: nothing covers the centre yet. The badge is 30 wide and sits
  // 40 off the centre, so it spans 25 to 55 each way and overlaps only the corner of a button that
  // reaches 50. The label does lie on the centre, but as the button's own child it doesn't block.
  EXPECT_EQ(hold("Jump", 1), 1) << "its own label and a badge off its centre leave it pressable";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.cover(*sim, true);
    EXPECT_EQ(hold("Jump", 1), 0);
    // Runs the same covered button through the tap path, so that shortcut and tap are held to the
    // same answer; null means nothing was clicked.
    EXPECT_EQ(eng::ui::click(*sim, "Canvas/Inner/Jump"), nullptr) << "nor does a tap";
    c.cover(*sim, false);
    // Lifting the cover must bring the button back, which also resets the scene for the next case.
    EXPECT_EQ(hold("Jump", 1), 1);
  }
}

TEST_F(ButtonShortcutTest, EmptyNameListensToNothing) {
  // Cleared on the live component after loading, so the shortcut has to read its name at the time
  // of the press.
  sim->component<eng::ButtonShortcut>("Canvas/Inner/Jump")->button.clear();
  EXPECT_EQ(hold("Jump", 1), 0);
  // An event whose own name is empty must not count as a match for the empty setting.
  EXPECT_EQ(hold("", 1), 0);
}

}  // namespace
