// Several fingers at once: each press belongs to the finger (or mouse) that made it, so a thumb
// can hold the stick while the other taps a button, and lifting one lets go of its own only.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/UiModule.h"
#include "tests/support/TestKinds.h"

namespace {

// 1280 x 720 at one pixel a unit: a 200 x 200 stick centred at screen (200, 520), radius 100,
// and a 160 x 160 "Bite" button centred at screen (1130, 570). The rest is the world's.
const char* kTouchScene = R"({ "objects": [
  { "name": "Events", "components": [ { "type": "EventSystem" } ] },
  { "name": "HUD", "components": [ { "type": "Canvas" } ], "children": [
    { "name": "Stick", "position": [200, 200, 0], "components": [
        { "type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "sizeDelta": [200, 200] },
        { "type": "Image" },
        { "type": "Joystick", "radius": 100, "deadZone": 0.1 } ] },
    { "name": "Bite", "position": [-150, 150, 0], "components": [
        { "type": "UiRect", "anchorMin": [1, 0], "anchorMax": [1, 0], "sizeDelta": [160, 160] },
        { "type": "Image" }, { "type": "Button" } ] }
  ] } ] })";

constexpr int64_t kMouse = -1;  // in the steps below: the mouse, not a finger
const eng::vec2 kStick{200, 520}, kBite{1130, 570}, kAway{900, 300};

struct Step {
  int64_t finger;  // touch id, or kMouse
  bool down;       // false lifts
  eng::vec2 at;
};

class MultiTouch : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.reset();  // a case starts over: one engine at a time
    clicks = 0;
    dir.write("scenes/thumbs.json", kTouchScene);
    eng::SimulationOptions o;
    o.content = dir.path();
    sim = std::make_unique<eng::Simulation>(o);
    std::string error;
    ASSERT_TRUE(sim->load("thumbs", &error)) << error;
    sim->step(1);
    ui = sim->engine().module<eng::UiModule>();
    stick = sim->component<eng::Joystick>("HUD/Stick");
    bite = sim->component<eng::Button>("HUD/Bite");
    ASSERT_TRUE(ui && stick && bite);
    bite->clicked.add([this] { ++clicks; });
  }
  // One frame a step, as the fingers would report it.
  void play(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      if (s.finger == kMouse) {
        ui->injectPointer(s.down, s.at);
      } else {
        ui->injectTouch(s.finger, s.down, s.at);
      }
      sim->step(1);
    }
  }
  eng::vec2 axes() const {
    const eng::Input& in = sim->engine().input();
    return {in.axisRaw("Horizontal"), in.axisRaw("Vertical")};
  }

  test::TempDir dir;
  std::unique_ptr<eng::Simulation> sim;
  eng::UiModule* ui = nullptr;
  eng::Joystick* stick = nullptr;
  eng::Button* bite = nullptr;
  int clicks = 0;
};

TEST_F(MultiTouch, EachPressStaysWithTheFingerThatMadeIt) {
  const eng::vec2 up{0, -100}, left{-100, 0}, right{100, 0};
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int clicks;
    bool stickHeld;
    eng::vec2 axes;
    bool bitePressed;
  };
  const Case cases[] = {
      {"stick held, a second finger taps the button: both act",
       {{1, true, kStick}, {1, true, kStick + up}, {2, true, kBite}, {2, false, kBite}}, 1, true, {0, 1}, false},
      {"the button finger came first: both act all the same",
       {{2, true, kBite}, {1, true, kStick}, {1, true, kStick + right}, {2, false, kBite}}, 1, true, {1, 0}, false},
      {"lifting the stick finger releases only the stick",
       {{1, true, kStick}, {1, true, kStick + up}, {2, true, kBite}, {1, false, kStick + up}}, 0, false, {0, 0}, true},
      {"the button finger still clicks after that",
       {{1, true, kStick}, {2, true, kBite}, {1, false, kStick}, {2, false, kBite}}, 1, false, {0, 0}, false},
      {"a finger that slides off the button does not click it",
       {{1, true, kStick}, {2, true, kBite}, {2, true, kAway}, {2, false, kAway}}, 0, true, {0, 0}, false},
      {"sliding off and back on clicks, as with the mouse",
       {{2, true, kBite}, {2, true, kAway}, {2, true, kBite}, {2, false, kBite}}, 1, false, {0, 0}, false},
      {"a second finger on the held stick does not take it",
       {{1, true, kStick}, {1, true, kStick + left}, {2, true, kStick}, {2, true, kStick + up}, {2, false, kStick + up}},
       0, true, {-1, 0}, false},
      {"a second finger on a pressed button: its release is no click",
       {{1, true, kBite}, {2, true, kBite}, {2, false, kBite}}, 0, false, {0, 0}, true},
      {"... the first finger's release is",
       {{1, true, kBite}, {2, true, kBite}, {2, false, kBite}, {1, false, kBite}}, 1, false, {0, 0}, false},
      {"the mouse on the stick, a finger on the button",
       {{kMouse, true, kStick}, {kMouse, true, kStick + up}, {1, true, kBite}, {1, false, kBite}}, 1, true, {0, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    play(c.steps);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(stick->held(), c.stickHeld);
    EXPECT_NEAR(axes().x, c.axes.x, 1e-4f);
    EXPECT_NEAR(axes().y, c.axes.y, 1e-4f);
    EXPECT_EQ(bite->pressed(), c.bitePressed);
  }
}

TEST_F(MultiTouch, EachFingerIsCapturedOnItsOwn) {
  const eng::Input& in = sim->engine().input();
  play({{1, true, kStick}});
  ui->injectTouch(2, true, kAway);  // the world's: a second finger on open ground
  sim->step(1);
  ASSERT_NE(in.pointerTouch(), nullptr);
  EXPECT_EQ(in.pointerTouch()->id, 1) << "the first finger is the pointer";
  EXPECT_TRUE(ui->pointerCaptured());
  EXPECT_FALSE(ui->worldPointerHeld());
  EXPECT_TRUE(ui->touchCaptured(1));
  EXPECT_FALSE(ui->touchCaptured(2));

  play({{1, false, kStick}});
  EXPECT_TRUE(ui->touchCaptured(1)) << "through the frame it lifts";
  play({{2, true, kAway + eng::vec2(5, 0)}});
  EXPECT_FALSE(ui->touchCaptured(1));
  EXPECT_EQ(in.pointerTouch(), nullptr) << "a finger already down does not become the pointer";
  EXPECT_FALSE(ui->pointerCaptured());
}

// A faulty device (or script) holding thousands of fingers down once hung the game: the
// touches followed are capped, with one log line, and the first fingers keep working.
TEST_F(MultiTouch, TouchesBeyondAScreensfulAreIgnored) {
  test::LogCapture log;
  const eng::Input& in = sim->engine().input();
  play({{1, true, kStick}, {1, true, kStick + eng::vec2(0, -100)}});
  for (int64_t id = 2; id < 10000; ++id) ui->injectTouch(id, true, kAway + eng::vec2(float(id % 300), 0));
  sim->step(1);
  for (int frame = 0; frame < 3; ++frame) {
    for (int64_t id = 2; id < 10000; ++id) ui->injectTouch(id, true, kAway + eng::vec2(float(id % 300), 1));
    sim->step(1);
  }
  EXPECT_EQ(in.touches().size(), eng::Input::kMaxTouches);
  EXPECT_TRUE(stick->held());
  EXPECT_NEAR(axes().y, 1, 1e-4f);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("more than 40 touches"), std::string::npos) << log.lines()[0];
  for (int64_t id = 1; id < 10000; ++id) ui->injectTouch(id, false, kAway);
  sim->step(2);
  EXPECT_TRUE(in.touches().empty());
  EXPECT_FALSE(stick->held());
}

}  // namespace
