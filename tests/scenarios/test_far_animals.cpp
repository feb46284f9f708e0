// Animals far from the crocodile are moved simply, out of the physics world (the player's
// PhysicsFocus): in the real play scene one taken out far away keeps its rules there (its
// timers walk it about on the terrain) and, brought near, is a body again that the crocodile
// meets and bites.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Simulation.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsFocus.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/platform/InputScript.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/player/CD_Button.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/MonoPull.h"
#include "game/wildlife/NPCBehaviour.h"
#include "tests/support/Progress.h"

namespace {

using eng::vec3;

// Distance on the ground plane: height is left out, so a slope between two points adds nothing.
// (0, 5, 0) and (3, 0, 4) are 5 m apart.
float flat(vec3 a, vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Each test gets its own simulation, owned by `sim`. The raw pointers are borrowed from its scene
// and dangle once `sim` is reset.
class FarAnimals : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticData::ResetRunState();
    eng::SimulationOptions o;
    o.content = TIDEMAW_CONTENT_DIR;
    o.seed = 3;
    // 50 steps make one second of game time; the step counts in the test below rest on this.
    o.dt = 0.02f;
    sim = std::make_unique<eng::Simulation>(o);
    std::string error;
    test::completeTutorial();
    ASSERT_TRUE(sim->load(MainConroller::kPlayScene, &error)) << error;
    player = sim->component<PlayerController>("Player");
    terrain = sim->component<eng::TerrainCollider>("Terrain");
    spawner = BotController::Instance.get();
    // Must come before the next line, which goes through `player`.
    ASSERT_TRUE(player && terrain && spawner);
    focus = player->gameObject()->getComponent<eng::PhysicsFocus>();
    ASSERT_NE(focus, nullptr) << "the crocodile is where the physics world is watched from";
    spawner->max_objects = 0;  // this zebra alone
    sim->stepSeconds(0.5);
  }
  void TearDown() override {
    // The simulation goes first, so its objects are gone before the static run state they share is
    // cleared.
    sim.reset();
    StaticData::ResetRunState();
  }
  // A zebra handed out as the spawner does, on open ground `from`..`to` metres away.
  NPCBehaviour* zebraOut(float from, float to) {
    // The ring stays set on the spawner after the call.
    spawner->min_spawn_radius = from;
    spawner->max_spawn_radius = to;
    bool error = false;
    const vec3 at = spawner->GetRndSpawnPosition(error);
    EXPECT_FALSE(error);
    eng::GameObject* obj = MonoPull::Instance->Pop("Zebra");
    EXPECT_NE(obj, nullptr);
    obj->transform().setPosition(at);
    auto* npc = obj->getComponent<NPCBehaviour>();
    npc->Init();
    return npc;
  }
  // Script frames are absolute, so the press is written from the current frame count: at frame
  // 120, down at 120 and up at 121. The two steps at the end play both. A failed parse leaves only
  // this helper, not the calling test.
  void press(const std::string& button) {
    const int64_t next = eng::Time::frameCount();
    auto parsed = eng::InputScript::parse(R"({"events": [{"frame": )" + std::to_string(next) + R"(, "button": ")" + button +
                                              R"(", "down": true}, {"frame": )" + std::to_string(next + 1) +
                                              R"(, "button": ")" + button + R"(", "down": false}]})",
                                          "press");
    ASSERT_TRUE(parsed) << parsed.error;
    sim->engine().setInputScript(std::move(parsed.script));
    sim->step(2);
  }
  bool inReach(const eng::Component* c) const {
    for (const auto& r : player->linked_ojects) {
      if (r.component() == c) return true;
    }
    return false;
  }

  std::unique_ptr<eng::Simulation> sim;
  PlayerController* player = nullptr;
  eng::TerrainCollider* terrain = nullptr;
  BotController* spawner = nullptr;
  eng::PhysicsFocus* focus = nullptr;
};

}  // namespace

TEST_F(FarAnimals, AFarZebraWandersOnTheTerrainAndBroughtNearIsMetAndBittenAgain) {
  // Starting at least 15 m beyond the focus radius leaves room to wander before the zebra could
  // come near.
  NPCBehaviour* zebra = zebraOut(focus->radius + 15, focus->radius + 25);
  auto* body = zebra->gameObject()->getComponent<eng::Rigidbody>();
  ASSERT_NE(body, nullptr);
  sim->step(2);
  ASSERT_TRUE(body->isSimplified()) << "at " << flat(zebra->transform().position(), player->position()) << " m";

  // Far away it keeps to its timers: it stands, walks and turns, its feet on the ground.
  const vec3 start = zebra->transform().position();
  bool walked = false;
  for (int s = 0; s < 20; ++s) {
    sim->stepSeconds(1);
    const vec3 at = zebra->transform().position();
    ASSERT_NEAR(at.y, terrain->heightAt(at), 0.1f) << "after " << s + 1 << " s at (" << at.x << ", " << at.z << ")";
    // Sampled once a second, so a walk that begins and ends between two samples goes unnoticed.
    walked = walked || zebra->Walk();
    // Wandering may bring it closer, so a full body is allowed within 5 m outside the radius. With
    // a radius of 60, it must be simplified at 70 m but may be either at 63 m.
    ASSERT_TRUE(body->isSimplified() || flat(at, player->position()) < focus->radius + 5);
  }
  EXPECT_TRUE(walked) << "its state timer walked it";
  EXPECT_GT(flat(zebra->transform().position(), start), 1.f) << "and it went somewhere";

  // Brought near, right in front of the crocodile: a body again.
  const vec3 front = player->position() + player->transform().forward() * 2.2f;
  // The height comes from the terrain, since `front` carries the crocodile's own height and
  // facing.
  zebra->transform().setPosition({front.x, terrain->heightAt(front) + 0.05f, front.z});
  // A walk still under way could carry it off the spot before the checks.
  zebra->SetState(NPCBehaviour::States::Idle);
  sim->step(2);
  ASSERT_FALSE(body->isSimplified());
  const vec3 at = zebra->transform().position();
  // The ray runs from 4 m above the zebra's origin to 2 m below it, and the mask keeps the ground
  // from answering.
  auto hit = eng::Physics::raycast(at + vec3(0, 4, 0), {0, -1, 0}, 6, eng::LayerMask::getMask({"Animal"}));
  ASSERT_TRUE(hit) << "queries see it again";
  EXPECT_EQ(hit->gameObject(), zebra->gameObject());
  EXPECT_NEAR(at.y, terrain->heightAt(at), 0.15f) << "standing on the ground, not fallen through or thrown";

  for (int i = 0; i < 50 && !inReach(zebra); ++i) sim->step(1);
  ASSERT_TRUE(inReach(zebra)) << "the crocodile's reach meets it";
  // Read before the bite, as the last check compares against it.
  const int hp = zebra->HP();
  // Waits at most 2 s for the cooldown, as the press is sent only once.
  for (int i = 0; i < 100 && !player->attack_button->Ready(); ++i) sim->step(1);
  press("Attack");
  // Another 0.6 s for the bite to take effect.
  sim->step(30);
  EXPECT_LT(zebra->HP(), hp) << "and its bite lands";
}
