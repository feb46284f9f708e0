// The content scenes that show each engine module, run headless from their real files.
#include <gtest/gtest.h>

#include "app/sample/ExampleAnimCountUp.h"
#include "app/sample/ExampleAudioProbe.h"
#include "app/sample/ExamplePhysicsCounter.h"
#include "app/sample/ExamplePhysicsHopper.h"
#include "app/sample/ExamplePhysicsProbe.h"
#include "app/sample/ExampleUiCounter.h"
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

TEST(ModuleScenes, PhysicsContactsTriggersAndRays) {
  eng::Simulation sim(realContent());
  std::string error;
  ASSERT_TRUE(sim.load("physics", &error)) << error;
  sim.step(200);
  auto* zone = sim.component<ExamplePhysicsCounter>("Zone");
  auto* hopper = sim.component<ExamplePhysicsHopper>("Hopper");
  auto* probe = sim.component<ExamplePhysicsProbe>("Probe");
  ASSERT_TRUE(zone && hopper && probe);
  // The sitter switched off inside the zone leaves it without an exit; back on, it enters again.
  EXPECT_EQ(zone->enters, 3);
  EXPECT_EQ(zone->exits, 1);
  EXPECT_EQ(hopper->hops, 4);
  EXPECT_EQ(hopper->landings, 4);
  EXPECT_TRUE(probe->hit);
  EXPECT_EQ(probe->ground, "Ground");
  EXPECT_GT(sim.component<ExamplePhysicsCounter>("Crate (1)")->lastImpulse, 0.f);
}

TEST(ModuleScenes, UiTapOnAButtonShowsInTheState) {
  eng::Simulation sim(realContent());
  std::string error;
  ASSERT_TRUE(sim.load("ui", &error)) << error;
  auto script = eng::InputScript::load(std::string(TIDEMAW_TEST_DATA_DIR) + "/../ui/data/tap_button.json");
  ASSERT_TRUE(script) << script.error;
  sim.engine().setInputScript(std::move(script.script));
  sim.step(60);
  auto* counter = sim.scene().findComponent<ExampleUiCounter>();
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->taps, 1) << "the tap on the button";
  EXPECT_EQ(counter->worldTaps, 1) << "the tap on empty screen reaches the world; the button's does not";
}
