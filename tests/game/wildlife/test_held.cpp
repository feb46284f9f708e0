// Hand-placed animals: held on their spot while the player is far, the target animal of one
// mission level, and an animal that starts out dead.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/StaticData.h"
#include "game/wildlife/ConfineBot.h"
#include "game/wildlife/NPCDontMove.h"
#include "tests/game/wildlife/test_npc_fixture.h"

namespace {

struct Placed {
  test::LogCapture log;
  f2::World w{"f2_held"};
  void playerAt(eng::vec3 p) { w.find("Player")->transform().setPosition(p); }
};

TEST(HeldAnimals, ThePlayerIsNearOnlyStrictlyInsideTheDistance) {
  struct Case {
    float distance;
    bool near;
  };
  for (const Case c : {Case{99.99f, true}, Case{100, false}, Case{150, false}}) {
    SCOPED_TRACE(c.distance);
    Placed p;
    p.w.step();
    auto* held = p.w.get<NPCDontMove>("Held");      // at (0, 0, 0)
    auto* target = p.w.get<ConfineBot>("Target1");  // at (20, 0, 0), this level's
    ASSERT_TRUE(held && target);
    p.playerAt({0, 0, -c.distance});
    EXPECT_EQ(held->PlayerIsNear(held->canMoveWhenPlayerCloserThan), c.near);
    p.playerAt({20, 0, -c.distance});
    EXPECT_EQ(target->PlayerIsNear(target->canMoveWhenPlayerCloserThan), c.near);
  }
}

TEST(HeldAnimals, AHeldAnimalJumpsBackEveryFrameWhileThePlayerIsFar) {
  for (bool near : {false, true}) {
    SCOPED_TRACE(near);
    Placed p;
    p.w.step();  // before its first frame it took its spot
    eng::GameObject* held = p.w.find("Held");
    eng::GameObject* target = p.w.find("Target1");
    if (near) p.playerAt({10, 0, -10});
    held->transform().setPosition({3, 0, 4});
    target->transform().setPosition({23, 0, 4});
    p.w.step();
    EXPECT_EQ(held->transform().position(), near ? eng::vec3(3, 0, 4) : eng::vec3(0, 0, 0));
    EXPECT_EQ(target->transform().position(), near ? eng::vec3(23, 0, 4) : eng::vec3(20, 0, 0));
  }
}

// Put back above the ground every frame, a body must not keep the fall of every frame it was
// held: let go, it would shoot through the terrain.
TEST(HeldAnimals, AHeldBodyGathersNoSpeedWhileItIsHeld) {
  Placed p;
  p.w.seconds(3);
  auto* body = p.w.get<eng::Rigidbody>("HeldBody");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(p.w.find("HeldBody")->transform().position(), eng::vec3(0, 0, 60));
  EXPECT_GT(body->getVelocity().y, -0.5f) << "at most one step of falling";
  p.playerAt({0, 0, 50});  // let go
  p.w.step();
  EXPECT_GT(body->getVelocity().y, -0.5f);
  EXPECT_GT(p.w.find("HeldBody")->transform().position().y, -0.1f);
}

TEST(HeldAnimals, AMissionTargetOfAnotherLevelRemovesItself) {
  for (int level : {1, 2}) {
    SCOPED_TRACE(level);
    Placed p;
    StaticData::MissionLevel = level;
    p.w.step();
    EXPECT_EQ(p.w.find("Target1") != nullptr, level == 1);
    EXPECT_EQ(p.w.find("Target2") != nullptr, level == 2);
  }
}

TEST(HeldAnimals, AMissionTargetNoticesItsDeathOnce) {
  Placed p;
  auto* target = p.w.get<ConfineBot>("Target1");
  auto* npc = p.w.get<NPCBehaviour>("Target1");
  npc->Init();  // as its quest object does before the first frame: alive, so not yet won
  p.w.step(2);
  EXPECT_EQ(target->bot.get(), npc);
  npc->TakeDamage(1000);
  p.w.step();
  EXPECT_EQ(target->bot.get(), nullptr);
  EXPECT_EQ(target->initialPosition, eng::vec3(20, 0, 0));
}

TEST(HeldAnimals, ADeadElephantDiesWhenSetUpAndOnlyLooksDeadWhenNot) {
  for (bool setUp : {true, false}) {
    SCOPED_TRACE(setUp);
    Placed p;
    auto* npc = p.w.get<NPCBehaviour>("Elephant");
    ASSERT_NE(npc, nullptr);
    int deaths = 0;
    npc->OnDeath.add([&](NPCBehaviour*) { ++deaths; });
    if (setUp) npc->Init();  // 80 health, under the blow of 100
    p.w.step();
    EXPECT_EQ(npc->hp, 0);
    EXPECT_EQ(deaths, setUp ? 1 : 0);
    EXPECT_TRUE(npc->anim->isInState(0, "Death"));
    EXPECT_EQ(npc->interractale_type(), InterractableType::Food) << "an edible corpse, or never set up";
  }
}

}  // namespace
