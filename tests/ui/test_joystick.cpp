// The on-screen stick through the real pointer path: a press inside it takes the pointer,
// drags feed "Horizontal"/"Vertical" as its own source and move the knob, a release or a
// switch-off springs it back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/UiModule.h"
#include "tests/support/TestKinds.h"

namespace {

// A 200 x 200 stick centred at canvas (200, 200): screen (200, 520) on 1280 x 720, radius 100.
// Its knob is a child anchored at its centre; a plain picture sits far to the right.
const char* kJoystickScene = R"({ "objects": [
  { "name": "Events", "components": [ { "type": "EventSystem" } ] },
  { "name": "HUD", "components": [ { "type": "Canvas" } ], "children": [
    { "name": "Stick", "position": [200, 200, 0], "components": [
        { "type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "sizeDelta": [200, 200] },
        { "type": "Image" },
        { "type": "Joystick", "knob": "HUD/Stick/Knob", "radius": 100, "deadZone": 0.1 } ],
      "children": [ { "name": "Knob", "components": [
          { "type": "UiRect", "sizeDelta": [80, 80] }, { "type": "Image", "raycastTarget": false } ] } ] },
    { "name": "Panel", "position": [500, 0, 0], "components": [
        { "type": "UiRect", "sizeDelta": [100, 100] }, { "type": "Image" } ] }
  ] } ] })";

class JoystickTest : public ::testing::Test {
 public:
  void SetUp() override {
    sim.reset();  // a case may start over: one engine at a time
    dir.write("scenes/stick.json", kJoystickScene);
    eng::SimulationOptions o;
    o.content = dir.path();
    sim = std::make_unique<eng::Simulation>(o);
    std::string error;
    ASSERT_TRUE(sim->load("stick", &error)) << error;
    sim->step(1);
    ui = sim->engine().module<eng::UiModule>();
    stick = sim->component<eng::Joystick>("HUD/Stick");
    knob = sim->component<eng::UiRect>("HUD/Stick/Knob");
    ASSERT_TRUE(stick && knob);
  }
  // The pointer as a finger moves it, seen by the UI at the start of the next frame.
  void pointer(bool down, eng::vec2 offsetFromCentre) {
    ui->injectPointer(down, centre + offsetFromCentre);
    sim->step(1);
  }
  eng::vec2 axes() const {
    const eng::Input& in = sim->engine().input();
    return {in.axisRaw("Horizontal"), in.axisRaw("Vertical")};
  }

  const eng::vec2 centre{200, 520};
  test::TempDir dir;
  std::unique_ptr<eng::Simulation> sim;
  eng::UiModule* ui = nullptr;
  eng::Joystick* stick = nullptr;
  eng::UiRect* knob = nullptr;
};

TEST_F(JoystickTest, DragGivesAxesAndMovesTheKnob) {
  struct Case {
    const char* what;
    eng::vec2 offset;  // screen pixels from the centre, +Y down
    eng::vec2 axes;
    eng::vec2 knobAt;  // anchored position, canvas units, +Y up
  };
  const Case cases[] = {
      {"at the centre", {0, 0}, {0, 0}, {0, 0}},
      {"inside the dead zone", {6, -6}, {0, 0}, {6, 6}},
      {"half way right", {50, 0}, {0.4444f, 0}, {50, 0}},
      {"full up", {0, -100}, {0, 1}, {0, 100}},
      {"full left", {-100, 0}, {-1, 0}, {-100, 0}},
      {"up and right at the rim", {60, -80}, {0.6f, 0.8f}, {60, 80}},
      {"half way down and right", {30, 40}, {0.2667f, -0.3556f}, {30, -40}},
      {"past the rim, outside the stick: held at full", {300, 0}, {1, 0}, {100, 0}},
  };
  pointer(true, {0, 0});
  ASSERT_TRUE(stick->held());
  EXPECT_TRUE(ui->pointerCaptured()) << "the world does not see a press on the stick";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pointer(true, c.offset);
    EXPECT_NEAR(axes().x, c.axes.x, 1e-3f);
    EXPECT_NEAR(axes().y, c.axes.y, 1e-3f);
    EXPECT_NEAR(knob->anchoredPosition().x, c.knobAt.x, 1e-3f);
    EXPECT_NEAR(knob->anchoredPosition().y, c.knobAt.y, 1e-3f);
  }
}

TEST_F(JoystickTest, ReleaseAndSwitchingOffSpringBack) {
  struct Case {
    const char* what;
    void (*let_go)(JoystickTest&);
  };
  const Case cases[] = {
      {"released", [](JoystickTest& t) { t.pointer(false, {300, 0}); }},
      {"component switched off", [](JoystickTest& t) { t.stick->setEnabled(false); }},
      {"object switched off", [](JoystickTest& t) { t.sim->find("HUD/Stick")->setActive(false); }},
      {"made unpressable while held", [](JoystickTest& t) {
         t.stick->SetInteractable(false);
         t.pointer(true, {-40, 0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    pointer(true, {0, 0});
    pointer(true, {60, -80});
    ASSERT_NEAR(axes().y, 0.8f, 1e-3f);
    c.let_go(*this);
    EXPECT_EQ(axes(), eng::vec2(0, 0));
    EXPECT_FALSE(stick->held());
    EXPECT_EQ(knob->anchoredPosition(), eng::vec2(0, 0));
    pointer(false, {60, -80});
    pointer(false, {60, -80});  // one more frame: nothing comes back
    EXPECT_EQ(axes(), eng::vec2(0, 0));
  }
}

TEST_F(JoystickTest, OnlyAPressInsideTakesIt) {
  pointer(true, {150, 0});  // outside the 200 x 200 rect
  pointer(true, {0, -50});  // then dragged over it: not a press of the stick
  EXPECT_FALSE(stick->held());
  EXPECT_EQ(axes(), eng::vec2(0, 0));
  pointer(false, {0, -50});
}

TEST_F(JoystickTest, KeepsItsOwnSourceBesideTheKeyboard) {
  eng::Input& in = sim->engine().input();
  EXPECT_EQ(stick->sourceName(), "joystick:HUD/Stick");
  in.setAxis("Horizontal", "keyboard", 1);
  pointer(true, {0, 0});
  EXPECT_EQ(in.axisRaw("Horizontal"), 1.0f) << "a stick at rest does not cancel a held key";
  pointer(true, {-100, 0});
  EXPECT_EQ(in.axisRaw("Horizontal"), 1.0f) << "the larger magnitude wins; on a tie the first source";
  in.setAxis("Horizontal", "keyboard", 0);
  EXPECT_EQ(in.axisRaw("Horizontal"), -1.0f);
  pointer(false, {-100, 0});
  EXPECT_EQ(in.axisRaw("Horizontal"), 0.0f);
}

TEST_F(JoystickTest, AxisNamesRadiusAndScaleComeFromTheScene) {
  stick->horizontalAxis = "Look X";
  stick->verticalAxis = "Look Y";
  stick->radius = 50;
  ui->setScreenSize({2560, 1440});  // the canvas draws at 2 pixels a unit: the stick doubles
  const eng::vec2 bigCentre{400, 1040};
  ui->injectPointer(true, bigCentre);
  sim->step(1);
  ui->injectPointer(true, bigCentre + eng::vec2(50, 0));  // 25 units of 50
  sim->step(1);
  const eng::Input& in = sim->engine().input();
  EXPECT_NEAR(in.axisRaw("Look X"), (0.5f - 0.1f) / 0.9f, 1e-3f);
  EXPECT_EQ(in.axisRaw("Horizontal"), 0.0f);
  EXPECT_NEAR(knob->anchoredPosition().x, 25, 1e-3f);
}

}  // namespace
