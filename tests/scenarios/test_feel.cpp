// What a player sees and feels in the real play scene, headless at a fixed step and seed:
// animals come and go out of sight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Simulation.h"
#include "engine/view/Camera.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/NPCBehaviour.h"
#include "tests/support/TestKinds.h"

namespace {

using eng::vec3;

class Feel : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticData::ResetRunState();
    eng::SimulationOptions o;
    o.content = TIDEMAW_CONTENT_DIR;
    o.seed = 1;
    o.dt = 0.02f;
    sim = std::make_unique<eng::Simulation>(o);
    std::string error;
    ASSERT_TRUE(sim->load(MainConroller::kPlayScene, &error)) << error;
    player = sim->component<PlayerController>("Player");
    ASSERT_NE(player, nullptr);
  }
  void TearDown() override {
    sim.reset();
    StaticData::ResetRunState();
  }
  // Degrees between the camera's heading and the way to a point, on the ground plane.
  float offAxis(vec3 p) const {
    const eng::Transform& c = player->camera->transform();
    const vec3 f = c.forward(), d = p - c.position();
    const float a = std::atan2(d.x, d.z) - std::atan2(f.x, f.z);
    return std::fabs(std::remainder(a, 2 * float(M_PI))) * 180 / float(M_PI);
  }

  test::LogCapture logs;
  std::unique_ptr<eng::Simulation> sim;
  PlayerController* player = nullptr;
};

// A 16:9 view at the camera's 60 degree field shows 46 degrees each side.
TEST_F(Feel, AnimalsAreSpawnedAndTakenBackOutOfTheCamerasView) {
  ASSERT_TRUE(player->camera);
  auto* spawner = BotController::Instance.get();
  std::vector<float> spawnedAt;
  spawner->OnSpawn.add([&](NPCBehaviour* n) { spawnedAt.push_back(offAxis(n->transform().position())); });
  std::vector<float> takenAt;
  std::vector<NPCBehaviour*> out;
  // Walk on so that animals fall behind.
  sim->engine().input().setAxis("Vertical", "test", 1);
  for (int i = 0; i < 50 * 30; ++i) {
    out = spawner->GetSpawnedObjects();
    sim->step(1);
    const auto now = spawner->GetSpawnedObjects();
    for (NPCBehaviour* n : out) {
      if (std::find(now.begin(), now.end(), n) == now.end() && !n->Dead()) takenAt.push_back(offAxis(n->transform().position()));
    }
  }
  ASSERT_GE(spawnedAt.size(), 14u);
  for (float a : spawnedAt) EXPECT_GT(a, 50.f) << "spawned in view";
  EXPECT_FALSE(takenAt.empty()) << "the walk leaves animals behind";
  for (float a : takenAt) EXPECT_GT(a, 50.f) << "taken back in view";
}

}  // namespace
