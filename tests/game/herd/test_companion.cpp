// A companion at work: it fights the player's foe and whatever bites the player, bites through
// its animation's event on a cooldown, gives up when the fighting stops, and follows in
// formation around what stands in its way, catching up when left far behind.
#include <cmath>

#include "engine/anim/Animator.h"
#include "game/wildlife/AnimationEventRef.h"
#include "tests/game/herd/HerdScene.h"

namespace herdtest {
namespace {

class Companion : public HerdScene {
 protected:
  void SetUp() override {
    HerdScene::SetUp();
    Start([](eng::Prefs& p) { p.setInt("PlayerLevel", 5); });
    croc = candidate(0);
    croc->AddToHerd();
    zebra = sim->component<NPCBehaviour>("Zebra");
    lion = sim->component<NPCBehaviour>("Lion");
    zebra->Init();
    lion->Init();
  }
  static float Flat(eng::vec3 a, eng::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
  float toPlayer() const { return Flat(croc->transform().position(), player->position()); }
  Ally* croc = nullptr;
  NPCBehaviour* zebra = nullptr;
  NPCBehaviour* lion = nullptr;
};

TEST_F(Companion, TakesThePlayersFoeAndKeepsItUntilTheFightEnds) {
  player->Interractable_Enter(zebra);
  player->Attack();  // the player's bite tells the herd
  EXPECT_EQ(croc->enemy.get(), zebra);
  EXPECT_TRUE(croc->AttackingEnemy());
  EXPECT_EQ(croc->target.get(), &zebra->transform());
  EXPECT_TRUE(croc->anim->getBool("Agrro"));
  EXPECT_FLOAT_EQ(croc->current_agrro_time, croc->agrro_time);

  seconds(2);
  player->TakeDamege(1, lion);  // a biter of the player renews the fight, the first foe stays
  EXPECT_EQ(croc->enemy.get(), zebra);
  seconds(croc->agrro_time - 0.2);
  EXPECT_EQ(croc->enemy.get(), zebra) << "still within the renewed fight";
  seconds(0.5);
  EXPECT_FALSE(croc->AttackingEnemy()) << "agrro_time after the last fight event";
  EXPECT_EQ(croc->target.get(), &player->transform());
  EXPECT_FALSE(croc->anim->getBool("Agrro"));

  player->TakeDamege(1, lion);
  EXPECT_EQ(croc->enemy.get(), lion) << "a biter of the player is fought once the herd is free";
}

TEST_F(Companion, BitesThroughItsAnimationEventOnACooldown) {
  player->OnAttackEnemy.raise(zebra);
  const int hp = zebra->hp;
  croc->anim_event->Method1();  // what the bite clip's event calls
  EXPECT_EQ(zebra->hp, hp - croc->damage);
  EXPECT_FLOAT_EQ(croc->current_attack_cd, croc->attack_cd);

  // Brought next to its foe, the graph bites by itself once the cooldown has run out.
  zebra->transform().setPosition(croc->transform().position() + croc->transform().forward() * 2.f);
  const int before = zebra->hp;
  seconds(1.5);
  EXPECT_EQ(zebra->hp, before) << "no bite while cooling down";
  for (int i = 0; i < 10 && zebra->hp == before; ++i) {
    player->OnAttackEnemy.raise(zebra);  // the player keeps fighting
    seconds(0.5);
  }
  EXPECT_EQ(zebra->hp, before - croc->damage) << "one bite once the cooldown ran out";
}

TEST_F(Companion, AFoeHandedBackToThePoolIsLetGo) {
  player->OnAttackEnemy.raise(zebra);
  sim->find("Zebra")->setActive(false);
  sim->step(1);
  EXPECT_FALSE(croc->AttackingEnemy());
  EXPECT_EQ(croc->target.get(), &player->transform());
}

TEST_F(Companion, FollowsIntoItsPlaceWithoutTouchingThePlayer) {
  croc->PlaceAt({8, 0, 30}, eng::quat(1, 0, 0, 0));  // ahead of the player: its way back passes it
  float nearest = 1e9f;
  for (int i = 0; i < 50 * 10; ++i) {
    sim->step(1);
    nearest = std::min(nearest, toPlayer());
  }
  EXPECT_GT(nearest, 2.f) << "it went round the player";
  const eng::vec3 slot = croc->SlotPosition();
  EXPECT_LT(Flat(croc->transform().position(), slot), 1.5f) << "it walked into its place behind the player";
  // It holds still there: no creeping, no spinning.
  const eng::vec3 at = croc->transform().position();
  const eng::quat facing = croc->transform().rotation();
  seconds(3);
  EXPECT_LT(Flat(croc->transform().position(), at), 0.05f);
  EXPECT_GT(std::fabs(glm::dot(croc->transform().rotation(), facing)), 0.999f);
  EXPECT_FALSE(croc->anim->getBool("Moving"));
}

TEST_F(Companion, GoesAroundARockOnItsWay) {
  // The player far ahead beyond a rock, the companion right behind it.
  player->transform().setPosition({0, 0, 230});
  croc->PlaceAt({0, 0, 188}, eng::quat(1, 0, 0, 0));
  const eng::vec3 rock = sim->find("Rock")->transform().position();
  float closest = 1e9f;
  for (int i = 0; i < 50 * 12; ++i) {
    sim->step(1);
    closest = std::min(closest, std::max(std::fabs(croc->transform().position().x - rock.x), std::fabs(croc->transform().position().z - rock.z)));
  }
  EXPECT_GT(closest, 1.5f) << "never inside the rock's 3 x 3 m";
  EXPECT_GT(croc->transform().position().z, 205.f) << "and got past it";
}

TEST_F(Companion, PassesAThinTrunkJustOffItsWayWithoutTouchingIt) {
  // Its place ahead, 0.4 m to the side of a trunk 0.3 m thick: no feeler lies on the trunk.
  player->transform().setPosition({40.4f - 4.5f, 0, 229});
  croc->PlaceAt({40.4f, 0, 188}, eng::quat(1, 0, 0, 0));
  const eng::vec3 trunk = sim->find("Trunk")->transform().position();
  float closest = 1e9f;
  for (int i = 0; i < 50 * 10; ++i) {
    sim->step(1);
    closest = std::min(closest, Flat(croc->transform().position(), trunk));
  }
  EXPECT_GT(closest, 0.3f + 0.5f) << "its flank never went into the trunk";
  EXPECT_LT(Flat(croc->transform().position(), croc->SlotPosition()), 1.5f) << "and it reached its place";
}

TEST_F(Companion, WalksAlongsideAWalkingPlayerSmoothly) {
  croc->PlaceAt(croc->SlotPosition() + eng::vec3(0, 0, 0), player->transform().rotation());
  sim->engine().input().setAxis("Vertical", "test", 1);
  seconds(4);  // up to pace
  eng::vec3 last = croc->transform().position();
  float slowest = 1e9f, fastest = 0, turn = 0;
  eng::quat facing = croc->transform().rotation();
  for (int i = 0; i < 50 * 6; ++i) {
    sim->step(1);
    const float v = Flat(croc->transform().position(), last) / kDt;
    slowest = std::min(slowest, v);
    fastest = std::max(fastest, v);
    turn = std::max(turn, glm::degrees(glm::angle(glm::inverse(facing) * croc->transform().rotation())));
    last = croc->transform().position();
    facing = croc->transform().rotation();
  }
  const float pace = std::fabs(player->motion_speed);
  ASSERT_GT(pace, 1.f);
  EXPECT_GT(slowest, pace * 0.8f) << "it never stops and starts again beside a walking player";
  EXPECT_LT(fastest, pace * 1.2f) << "nor rushes ahead";
  EXPECT_LT(turn, 1.f) << "nor wavers (degrees a step)";
  EXPECT_LT(Flat(croc->transform().position(), croc->SlotPosition()), 1.5f) << "it keeps its place";
}

TEST_F(Companion, LeftFarBehindOutOfSightItIsBroughtBackToItsPlace) {
  seconds(1.1);
  player->transform().setPosition({0, 0, 150});  // 110 m off, behind the camera
  seconds(2.1);
  EXPECT_LT(Flat(croc->transform().position(), croc->SlotPosition()), 3.f);
  EXPECT_NEAR(croc->transform().position().y, 0, 0.01f);
}

TEST_F(Companion, JustJoinedItTurnsAtOnceAndWalksAfterTheFirstCheck) {
  Ally* c1 = candidate(1);
  const eng::vec3 start = c1->transform().position();
  const eng::quat facing = c1->transform().rotation();
  c1->AddToHerd();
  seconds(0.5);
  EXPECT_LT(Flat(c1->transform().position(), start), 1e-3f) << "standing until the first range check";
  EXPECT_LT(std::fabs(glm::dot(c1->transform().rotation(), facing)), 0.9999f) << "but already turning";
  seconds(1);
  EXPECT_GT(Flat(c1->transform().position(), start), 0.5f);
}

TEST_F(Companion, SwitchedOffAndOnItStillFollows) {
  seconds(0.5);
  croc->gameObject()->setActive(false);  // its range check stops with it
  sim->step(1);
  croc->gameObject()->setActive(true);
  const eng::vec3 start = croc->transform().position();
  seconds(2.5);
  EXPECT_GT(Flat(croc->transform().position(), start), 3.f) << "it walks to its place again";
}

TEST_F(Companion, WithNoTurningRateItNeverTurns) {
  Ally* c1 = candidate(1);
  c1->rotation_speed = 0;
  const eng::quat facing = c1->transform().rotation();
  c1->AddToHerd();
  seconds(2);
  EXPECT_GT(std::fabs(glm::dot(c1->transform().rotation(), facing)), 0.99999f);
}

}  // namespace
}  // namespace herdtest
