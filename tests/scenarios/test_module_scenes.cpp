// The content scenes that show each engine module, run headless from their real files.
#include <gtest/gtest.h>

#include "app/sample/ExampleAnimCountUp.h"
#include "app/sample/ExampleAudioProbe.h"
#include "engine/core/Simulation.h"

namespace {
eng::SimulationOptions realContent() {
  eng::SimulationOptions o;
  o.content = TIDEMAW_CONTENT_DIR;
  return o;
}
}  // namespace

TEST(ModuleScenes, AudioPlaysHeadless) {
  eng::Simulation sim(realContent());
  std::string error;
  ASSERT_TRUE(sim.load("audio", &error)) << error;
  sim.step(200);
  auto* hum = sim.component<ExampleAudioProbe>("Hum");
  auto* chime = sim.component<ExampleAudioProbe>("Chime");
  ASSERT_TRUE(hum && chime);
  EXPECT_EQ(hum->playingFrames, 200) << "a looping source plays on every frame";
  EXPECT_EQ(chime->plays, 3);
  EXPECT_EQ(chime->ends, 3) << "a one-shot is playing for its clip's length, then not";
}

TEST(ModuleScenes, AnimationCountsUpInRealTimeWhilePaused) {
  eng::Simulation sim(realContent());
  std::string error;
  ASSERT_TRUE(sim.load("anim", &error)) << error;
  sim.step(200);
  auto* banner = sim.component<ExampleAnimCountUp>("Banner");
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->shown, 250);
  EXPECT_EQ(eng::Time::timeScale(), 0.f);
}
