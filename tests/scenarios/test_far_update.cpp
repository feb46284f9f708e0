// Wild animals far from the camera and out of its view run their behaviour and animator on
// one frame in 16 (their prefabs' FarUpdate), each update making up the time it skipped:
// in the real play scene one behind the camera is slowed, ends its walk where a full-rate one
// would, and is back at the full rate as soon as it comes into view or near.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/FarUpdate.h"
#include "engine/core/Simulation.h"
#include "engine/core/ViewHint.h"
#include "engine/physics/TerrainCollider.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/HealthIndicator.h"
#include "game/wildlife/MonoPull.h"
#include "game/wildlife/NPCBehaviour.h"
#include "tests/support/Progress.h"

namespace {

using eng::vec3;

float levelDistance(vec3 a, vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The play scene with nothing spawned, and one zebra taken from the pool.
struct Savanna {
  std::unique_ptr<eng::Simulation> sim;
  eng::TerrainCollider* terrain = nullptr;
  NPCBehaviour* zebra = nullptr;
  eng::FarUpdate* far = nullptr;
  std::string error;

  Savanna() {
    StaticData::ResetRunState();
    eng::SimulationOptions o;
    o.content = TIDEMAW_CONTENT_DIR;
    o.seed = 5;
    o.dt = 0.02f;
    sim = std::make_unique<eng::Simulation>(o);
    test::completeTutorial();
    if (!sim->load(MainConroller::kPlayScene, &error)) return;
    terrain = sim->component<eng::TerrainCollider>("Terrain");
    if (!terrain || !BotController::Instance || !MonoPull::Instance) {
      error = "no terrain, spawner or pool";
      return;
    }
    BotController::Instance->max_objects = 0;
    sim->stepSeconds(0.5);
    eng::GameObject* obj = MonoPull::Instance->Pop("Zebra");
    zebra = obj ? obj->getComponent<NPCBehaviour>() : nullptr;
    far = obj ? obj->getComponent<eng::FarUpdate>() : nullptr;
    if (!zebra || !far) error = "the pool's zebra has no NPCBehaviour or FarUpdate";
  }
  ~Savanna() {
    sim.reset();
    StaticData::ResetRunState();
  }

  // `metres` along the camera's level view (negative: behind it), on the ground.
  vec3 seen(float metres) const {
    const eng::ViewHint& v = eng::viewHint();
    const vec3 ahead = glm::normalize(vec3(v.forward.x, 0, v.forward.z));
    const vec3 p = v.eye + ahead * metres;
    return {p.x, terrain->heightAt(p) + 0.05f, p.z};
  }
  void put(vec3 at) {
    zebra->transform().setPosition(at);
    zebra->Init();
  }
  // Frames until the zebra's behaviour runs at `every`, at most `limit`; -1 when it never did.
  int framesUntil(int every, int limit) {
    for (int i = 0; i <= limit; ++i) {
      if (zebra->updateEvery() == every) return i;
      sim->step(1);
    }
    return -1;
  }
};

}  // namespace

TEST(FarUpdate, AZebraBehindTheCameraIsSlowedAndBackAtFullRateInViewOrNear) {
  Savanna s;
  ASSERT_EQ(s.error, "");
  ASSERT_TRUE(eng::viewHint().valid) << "the play camera sets the view";
  s.put(s.seen(-100));
  ASSERT_GE(s.framesUntil(s.far->every, 10), 0) << "100 m behind the camera it is slowed";
  EXPECT_TRUE(s.far->reduced());
  auto* anim = s.zebra->gameObject()->getComponent<eng::Animator>();
  auto* bar = s.zebra->gameObject()->getComponentInChildren<HealthIndicator>();
  ASSERT_TRUE(anim && bar);
  EXPECT_EQ(anim->updateEvery(), s.far->every) << "its animator with it";
  EXPECT_EQ(bar->updateEvery(), s.far->every) << "and the health bar under it";
  EXPECT_EQ(anim->updatePhase(), s.zebra->updatePhase()) << "all of it on the same frames";
  EXPECT_EQ(s.far->updateEvery(), 1) << "but what looks at the view, every frame";

  // Slowed, it keeps its rules: its timers walk it about, its animator goes on.
  const vec3 start = s.zebra->transform().position();
  const float stateTime = anim->currentState(0).normalizedTime;
  bool walked = false;
  for (int i = 0; i < 15; ++i) {
    s.sim->stepSeconds(1);
    walked = walked || s.zebra->Walk();
    const vec3 at = s.zebra->transform().position();
    ASSERT_NEAR(at.y, s.terrain->heightAt(at), 0.1f) << "on the ground after " << i + 1 << " s";
    ASSERT_EQ(s.zebra->updateEvery(), s.far->every);
  }
  EXPECT_TRUE(walked);
  EXPECT_GT(levelDistance(s.zebra->transform().position(), start), 1.f);
  EXPECT_NE(anim->currentState(0).normalizedTime, stateTime);

  // Just outside the view it is slowed all the same; in front of the camera, far as it is:
  // the full rate from the frame after the one it was seen in.
  const eng::ViewHint& v = eng::viewHint();
  const vec3 ahead = glm::normalize(vec3(v.forward.x, 0, v.forward.z));
  const float beyondEdge = std::acos(v.cosHalf) + glm::radians(15.f);  // 15 degrees out of the cone
  const vec3 side = glm::angleAxis(beyondEdge, vec3(0, 1, 0)) * ahead * 100.f + v.eye;
  s.zebra->transform().setPosition({side.x, s.terrain->heightAt(side) + 0.05f, side.z});
  s.sim->step(20);
  EXPECT_TRUE(s.far->reduced()) << "15 degrees outside the view";
  s.zebra->transform().setPosition(s.seen(100));
  EXPECT_GE(s.framesUntil(1, 2), 0) << "in view";
  EXPECT_FALSE(s.far->reduced());
  EXPECT_EQ(anim->updateEvery(), 1);

  s.zebra->transform().setPosition(s.seen(-100));
  ASSERT_GE(s.framesUntil(s.far->every, 10), 0);
  s.zebra->transform().setPosition(s.seen(-30));
  EXPECT_GE(s.framesUntil(1, 2), 0) << "30 m behind the camera: near";
}

TEST(FarUpdate, ASlowedZebraWalksToWhereAFullRateOneDoes) {
  // The same walk twice, slowed and not: a set heading to turn to and no timer to change it.
  vec3 ends[2], starts[2];
  for (int run = 0; run < 2; ++run) {
    Savanna s;
    ASSERT_EQ(s.error, "");
    if (run == 1) s.far->every = 1;
    s.put(s.seen(-100));
    s.sim->step(12);
    ASSERT_EQ(s.zebra->updateEvery(), s.far->every);
    s.zebra->stopAllRoutines();
    s.zebra->min_state_time = s.zebra->max_state_time = 1000;
    s.zebra->SetState(NPCBehaviour::States::Walk);
    const eng::quat facing = glm::angleAxis(0.f, vec3(0, 1, 0));
    s.zebra->transform().setRotation(facing);
    s.zebra->target_rotation = glm::angleAxis(glm::radians(120.f), vec3(0, 1, 0));
    starts[run] = s.zebra->transform().position();
    s.sim->stepSeconds(6);
    ends[run] = s.zebra->transform().position();
    ASSERT_EQ(s.zebra->updateEvery(), s.far->every);
  }
  EXPECT_EQ(starts[0], starts[1]);
  const float walked = levelDistance(ends[1], starts[1]);
  EXPECT_GT(walked, 4.f) << "a walk of six seconds";
  EXPECT_LT(levelDistance(ends[0], ends[1]), 0.25f) << "slowed, it ends within a quarter metre of where the full-rate one does (0.09 m at 1 frame in 8 or 16, 0.90 m at 16 without sub-steps)";
  EXPECT_NEAR(ends[0].y, ends[1].y, 0.1f);
}
