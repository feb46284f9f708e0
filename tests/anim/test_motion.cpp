// A locomotion state plays at the pace of the body's real motion: the clip records what it
// covers at playback 1, the state divides the game's measured motion by it.
#include <gtest/gtest.h>

#include "tests/anim/AnimTestKinds.h"

namespace {

// Step covers 1.5 m a second at playback 1 (its 1 s cycle is 1.5 m of ground); Back is a
// backward walk; Spin turns 90 degrees a second on the spot.
const char* kMotionController = R"({
  "parameters": [{"name": "Ground", "type": "float"}, {"name": "Turn", "type": "float"}, {"name": "Pace", "type": "float", "default": 1}],
  "clips": { "Step": {"length": 1, "groundSpeed": 1.5}, "Back": {"length": 1, "groundSpeed": -0.5}, "Spin": {"length": 2, "turnSpeed": 90} },
  "layers": [{
    "name": "Base", "default": "Walk",
    "states": [
      {"name": "Walk", "clip": "Step", "loop": true, "motionParameter": "Ground", "speedParameter": "Pace"},
      {"name": "WalkBack", "clip": "Back", "loop": true, "motionParameter": "Ground"},
      {"name": "Turn", "clip": "Spin", "loop": true, "motionParameter": "Turn"}
    ]
  }]
})";

struct MotionCase {
  const char* state;
  const char* parameter;
  float value;
  float playback;  // the state's speed the animator reports
};

const MotionCase kMotionCases[] = {
    {"Walk", "Ground", 3, 2},          // twice the recorded ground speed: twice the cadence
    {"Walk", "Ground", 0, 0},          // standing: no leg motion at all
    {"Walk", "Ground", -1.5f, -1},     // pushed back in a forward walk: it plays backwards
    {"WalkBack", "Ground", -2, 4},     // the backward clip plays forwards while the body backs
    {"Turn", "Turn", -45, -0.5f},      // turning left at half the recorded rate
};

TEST(MotionParameter, PlaybackFollowsTheBodysMotion) {
  for (const MotionCase& c : kMotionCases) {
    SCOPED_TRACE(std::string(c.state) + " at " + std::to_string(c.value));
    animtest::AnimWorld w(kMotionController);
    eng::Animator& a = w.animator();
    a.setFloat(c.parameter, c.value);
    a.play(c.state);
    w.step(1);
    const float before = a.currentState(0).normalizedTime;
    w.step(10);  // 0.2 s
    EXPECT_FLOAT_EQ(a.currentState(0).speed, c.playback);
    const float length = a.currentState(0).length;
    EXPECT_NEAR((a.currentState(0).normalizedTime - before) * length, 0.2f * c.playback, 1e-4f);
  }
}

TEST(MotionParameter, SpeedParameterStillMultiplies) {
  animtest::AnimWorld w(kMotionController);
  eng::Animator& a = w.animator();
  a.setFloat("Ground", 1.5f);
  a.setFloat("Pace", 0.5f);
  w.step(1);
  EXPECT_FLOAT_EQ(a.currentState(0).speed, 0.5f);
  // The same by id, as a caller setting them every step does.
  a.setFloat(a.floatId("Pace"), 0.25f);
  w.step(1);
  EXPECT_FLOAT_EQ(a.currentState(0).speed, 0.25f);
  EXPECT_FLOAT_EQ(a.getFloat("Pace"), 0.25f);
}

}  // namespace
