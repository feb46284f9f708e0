// The crocodile never leaves the world through its floor: walking forward from the start and
// dashing while climbing out of the first pool once dropped it through the terrain for ever.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Simulation.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/platform/InputScript.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"

namespace {

TEST(Ground, ForwardWalkWithADashOutOfThePoolStaysOnTheTerrain) {
  StaticData::ResetRunState();
  eng::SimulationOptions o;
  o.content = TIDEMAW_CONTENT_DIR;
  o.seed = 1;
  o.dt = 0.02f;
  eng::Simulation sim(o);
  ASSERT_TRUE(sim.load(MainConroller::kPlayScene));
  auto script = eng::InputScript::parse(R"({"events": [
      {"frame": 0, "axis": "Vertical", "value": 1.0},
      {"frame": 500, "button": "Dash", "down": true},
      {"frame": 600, "button": "Dash", "down": false}]})", "walk");
  ASSERT_TRUE(script) << script.error;
  sim.engine().setInputScript(std::move(script.script));
  auto* terrain = sim.component<eng::TerrainCollider>("Terrain");
  eng::GameObject* player = sim.find("Player");
  ASSERT_NE(terrain, nullptr);
  ASSERT_NE(player, nullptr);
  int errLines = 0, netLines = 0;
  eng::log::Sink old = eng::log::setSink([&](eng::LogLevel, std::string_view line) {
    errLines += line == "Err";
    netLines += line.find("under the terrain") != std::string_view::npos;
  });
  float lowest = 1e9f;
  int lowestFrame = -1;
  for (int frame = 0; frame < 900; ++frame) {
    sim.step();
    const eng::vec3 p = player->transform().position();
    const float below = terrain->heightAt(p) - p.y;
    if (-below < lowest) {
      lowest = -below;
      lowestFrame = frame;
    }
  }
  eng::log::setSink(old);
  // Falling for ever made the spawner's bot repeat "Err"; one miss of its own is the scene's.
  EXPECT_LE(errLines, 1);
  EXPECT_EQ(netLines, 0) << "the walk went through the ground and needed the safety net";
  EXPECT_GT(lowest, -0.5f) << "the player's feet were " << -lowest << " m under the ground at frame " << lowestFrame;
  StaticData::ResetRunState();
}

}  // namespace
