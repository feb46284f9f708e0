// Update modes: an "unscaled" animator runs on frame time through a pause (time scale 0),
// a "normal" one holds.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "tests/anim/AnimTestKinds.h"

namespace {

const char* kModesController = R"({
  "clips": {"Show": {"length": 1,
    "tracks": [{"path": "Body", "property": "position.x", "keys": [[0, 0], [1, 1]]}],
    "events": [{"time": 0.5, "method": "AE_Ping"}]}},
  "layers": [{"name": "Base", "states": [{"name": "Show", "clip": "Show"}]}]
})";

struct ModeCase {
  const char* mode;
  bool runsWhilePaused;
};

class UpdateMode : public testing::TestWithParam<ModeCase> {};

TEST_P(UpdateMode, WhilePaused) {
  animtest::AnimWorld w(kModesController, std::string("\"updateMode\": \"") + GetParam().mode + "\"");
  eng::Time::setTimeScale(0);
  w.step(30);  // 0.6 s of frame time, none of game time
  const float x = w.find("Actor/Body").transform().localPosition().x;
  const bool pinged = !animtest::calls().empty();
  if (GetParam().runsWhilePaused) {
    EXPECT_NEAR(x, 0.6f, 1e-4f);
    EXPECT_TRUE(pinged);
  } else {
    EXPECT_EQ(x, 0.f);
    EXPECT_FALSE(pinged);
  }
  // Back to game time: both run.
  eng::Time::setTimeScale(1);
  w.step(10);
  EXPECT_NEAR(w.find("Actor/Body").transform().localPosition().x, GetParam().runsWhilePaused ? 0.8f : 0.2f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Animator, UpdateMode, testing::Values(ModeCase{"unscaled", true}, ModeCase{"normal", false}),
                         [](const auto& info) { return std::string(info.param.mode); });

}  // namespace
