// A hand-placed zebra over simulated time: calm timer, provocation, charge, bite cadence through
// the animator and the relay, calming down, death, its corpse, and what a switched-off or
// badly set-up animal does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/platform/Random.h"
#include "game/player/PlayerStats.h"
#include "game/wildlife/BotController.h"
#include "tests/game/wildlife/test_npc_fixture.h"

namespace {

using States = NPCBehaviour::States;

eng::vec3 Flatten(eng::vec3 v) { return {v.x, 0, v.z}; }

struct Zebra {
  test::LogCapture log;  // the fixture's player has no HUD: keep its warnings quiet
  f2::World w{"f2_npc"};
  NPCBehaviour* npc = w.get<NPCBehaviour>("Zebra");
  eng::Transform& body() { return npc->gameObject()->transform(); }
  void playerAt(eng::vec3 p) { w.find("Player")->transform().setPosition(p); }
  int health() { return w.player()->Stats().GetCurrentValue(StatType::health); }
};

TEST(NpcBehaviour, CalmTimerWalksWithMobilityOneAndNeverWithZero) {
  for (float mobility : {0.f, 1.f}) {
    SCOPED_TRACE(mobility);
    Zebra z;
    ASSERT_NE(z.npc, nullptr);
    z.npc->mobility = mobility;
    z.npc->Init();
    EXPECT_EQ(z.npc->state, States::Idle);
    const eng::vec3 start = z.body().position();
    z.w.seconds(1.1);  // past the first timer (1 s)
    eng::vec3 last = z.body().position();
    float path = 0;
    const double from = eng::Time::time();
    for (int i = 0; i < 200; ++i) {
      z.w.step();
      EXPECT_EQ(z.npc->state, mobility == 1 ? States::Walk : States::Idle);
      path += glm::distance(last, z.body().position());
      last = z.body().position();
    }
    const double walked = eng::Time::time() - from;
    if (mobility == 0) {
      EXPECT_EQ(z.body().position(), start) << "an idle animal only turns";
    } else {
      EXPECT_NEAR(path, z.npc->walk_speed * walked, 0.05) << "walks at walk_speed";
      EXPECT_FALSE(z.npc->Agrro());
    }
  }
}

// "Rnd" is one fresh draw per physics step; a missing animator must not shift the stream.
// "Rnd" comes from the animal's own stream, seeded from the scene's as it is handed out: a
// step draws nothing from the scene's, so how often an animal runs (FarUpdate) or whether it
// has an animator changes no number anything else draws.
TEST(NpcBehaviour, EachPhysicsStepDrawsOneRndFromItsOwnStream) {
  for (bool animator : {true, false}) {
    SCOPED_TRACE(animator);
    Zebra z;
    if (!animator) z.npc->anim = nullptr;
    eng::Random scene = z.w.sim().engine().random();
    eng::Random own(uint64_t(scene.range(0, std::numeric_limits<int>::max())));
    z.npc->Init();
    eng::Random afterInit = z.w.sim().engine().random();
    const float first = own.value(), second = own.value();
    z.npc->fixedUpdate();
    if (animator) {
      EXPECT_FLOAT_EQ(z.npc->anim->getFloat("Rnd"), first);
    }
    z.npc->fixedUpdate();
    if (animator) {
      EXPECT_FLOAT_EQ(z.npc->anim->getFloat("Rnd"), second) << "one number a step";
    }
    EXPECT_EQ(z.w.sim().engine().random().value(), afterInit.value()) << "nothing drawn from the scene's stream";
  }
}

TEST(NpcBehaviour, AHitProvokesAndShowsTheDamageDealt) {
  struct Case {
    bool coward;
    int damage;
    States state;
    int hp;
    const char* text;
  };
  const Case cases[] = {
      {false, 5, States::Agressive, 25, "-5"},
      {true, 5, States::Panic, 25, "-5"},
      {false, 0, States::Agressive, 30, "-0"},   // no health lost, still a popup and a provocation
      {false, -7, States::Agressive, 30, "--7"},  // damage never heals
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Zebra z;
    z.npc->coward = c.coward;
    z.npc->Init();
    z.npc->TakeDamage(c.damage);
    EXPECT_EQ(z.npc->state, c.state);
    EXPECT_EQ(z.npc->hp, c.hp);
    EXPECT_TRUE(z.npc->Agrro());
    EXPECT_EQ(z.npc->speed, z.npc->dash_speed);
    const auto popups = z.w.popupsOut();
    ASSERT_EQ(popups.size(), 1u);
    ASSERT_TRUE(popups[0]->text);
    EXPECT_EQ(popups[0]->text->text, c.text);
    EXPECT_EQ(popups[0]->text->color, (eng::Color{1, 0, 0, 1}));
    const eng::Transform& head = z.npc->head->gameObject()->transform();
    const eng::vec3 expected = head.position() + head.rotation() * eng::vec3(2, 2, -2);
    EXPECT_LT(glm::distance(popups[0]->transform().position(), expected), 1e-4f);
  }
}

TEST(NpcBehaviour, AnAgressiveAnimalTurnsOnThePlayerInsideDistanceAgressive) {
  struct Case {
    bool agressive, coward;
    float playerZ;  // the zebra stands at z = 20
    States state;
  };
  const Case cases[] = {
      {true, false, 10.5f, States::Agressive},  // 9.5 units: 90.25 < 100
      {true, true, 10.5f, States::Panic},
      {true, false, 9.5f, States::Idle},        // 10.5 units: outside
      {false, false, 10.5f, States::Idle},      // not agressive: never by itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.agressive << c.coward << c.playerZ);
    Zebra z;
    z.npc->agressive = c.agressive;
    z.npc->coward = c.coward;
    z.npc->distanceAgressive = 100;
    z.npc->calm_down_distance = 1000;
    z.npc->Init();
    z.playerAt({0, 0, c.playerZ});
    z.w.step(3);
    EXPECT_EQ(z.npc->state, c.state);
    if (c.state == States::Idle) {
      EXPECT_FLOAT_EQ(z.npc->sqrMagnitudeToPlayer, (20 - c.playerZ) * (20 - c.playerZ));
    }
  }
}

TEST(NpcBehaviour, AChargeRunsAtDashSpeedAndStopsInsideAttackRange) {
  Zebra z;
  z.npc->Init();
  z.npc->ToBattleState();
  ASSERT_EQ(z.npc->state, States::Agressive);
  const float z0 = z.body().position().z;
  const double t0 = eng::Time::time();
  z.w.seconds(1.0);
  const double ran = eng::Time::time() - t0;
  EXPECT_NEAR(z0 - z.body().position().z, z.npc->dash_speed * ran, 0.15) << "straight at the player";

  z.w.seconds(3.0);
  EXPECT_TRUE(z.npc->AttackRange());
  EXPECT_LT(z.npc->DistanceToPlayer(), z.npc->attack_range);
  const eng::vec3 stood = z.body().position();
  z.w.seconds(1.0);
  EXPECT_LT(glm::distance(stood, z.body().position()), 1e-4f) << "stands while biting";
  const eng::vec3 toPlayer = glm::normalize(Flatten(z.w.player()->position() - stood));
  EXPECT_GT(glm::dot(z.body().forward(), toPlayer), 0.99f) << "and faces the player";
}

// Checked every step, not every 0.6 s: a charge at dash speed halts at the stand-off instead
// of running on into the crocodile until the next range check.
TEST(NpcBehaviour, AChargeHaltsAtBitingDistanceInsteadOfRunningIntoThePlayer) {
  Zebra z;
  z.npc->dash_speed = 12;  // 7 m between two range checks
  z.npc->Init();
  z.npc->ToBattleState();
  float closest = 1e9f;
  for (int i = 0; i < 250; ++i) {
    z.w.step();
    closest = std::min(closest, z.npc->DistanceToPlayer());
  }
  EXPECT_GT(closest, 0.75f * z.npc->attack_range) << "never nearer than biting distance";
  EXPECT_LT(z.npc->DistanceToPlayer(), z.npc->attack_range) << "near enough to bite";
  EXPECT_TRUE(z.npc->AttackRange());
}

// Mended flight rule: the heading stays random but comes from the half facing away from the
// crocodile (a zebra once ran straight into it).
TEST(NpcBehaviour, AFleeingAnimalRunsFromThePlayerInARandomDirection) {
  Zebra z;
  z.npc->coward = true;
  z.npc->Init();
  const eng::vec3 away = glm::normalize(Flatten(z.body().position() - z.w.player()->position()));
  int left = 0, right = 0;
  for (int i = 0; i < 200; ++i) {
    z.npc->SetState(States::Idle);
    z.npc->SetState(States::Panic);
    const eng::vec3 d = glm::normalize(z.npc->direction);
    EXPECT_GE(glm::dot(d, away), 0.f);
    (glm::cross(away, d).y > 0 ? left : right)++;
  }
  EXPECT_GT(left, 60);  // still spread over the whole half
  EXPECT_GT(right, 60);
}

// The first bite comes as the animator enters its attack state; each further one only after
// "AttackEnable", set attack_cd seconds after a bite.
TEST(NpcBehaviour, BitesComeThroughTheRelayEveryAttackCooldown) {
  struct Case {
    float attack_cd;
    int minBites, maxBites;
  };
  for (const Case c : {Case{1, 5, 6}, Case{100, 1, 1}}) {
    SCOPED_TRACE(c.attack_cd);
    Zebra z;
    z.body().setPosition({0, 0, 2.5f});  // head 1.8 units from the player: inside attack range
    z.npc->dash_speed = 0;               // stays there
    z.npc->attack_cd = c.attack_cd;
    z.npc->Init();
    std::vector<double> bites;
    z.w.player()->OnAttackEnemy.add([&](NPCBehaviour* by) {
      EXPECT_EQ(by, z.npc);
      bites.push_back(eng::Time::time());
    });
    const int before = z.health();
    z.npc->ToBattleState();
    z.w.seconds(5.2);
    EXPECT_GE(static_cast<int>(bites.size()), c.minBites);
    EXPECT_LE(static_cast<int>(bites.size()), c.maxBites);
    ASSERT_FALSE(bites.empty());
    EXPECT_LT(bites[0], 0.65) << "the first bite once the range check (every 0.6 s) has seen the player";
    for (size_t i = 1; i < bites.size(); ++i) {
      EXPECT_GE(bites[i] - bites[i - 1], c.attack_cd - 1e-3);
      EXPECT_LE(bites[i] - bites[i - 1], c.attack_cd + 0.05);
    }
    EXPECT_EQ(z.health(), before - z.npc->damage * static_cast<int>(bites.size()));
  }
}

TEST(NpcBehaviour, AnArousedAnimalCalmsDownOnceThePlayerIsFarAtACheck) {
  for (bool coward : {true, false}) {
    SCOPED_TRACE(coward);
    Zebra z;
    z.npc->coward = coward;
    z.npc->Init();
    z.npc->TakeDamage(1);
    ASSERT_EQ(z.npc->state, coward ? States::Panic : States::Agressive);
    z.w.seconds(0.1);
    EXPECT_TRUE(z.npc->Agrro()) << "still near";
    z.playerAt({0, 0, -200});
    z.w.seconds(0.62);  // the next 0.6 s check has come
    EXPECT_EQ(z.npc->state, States::Idle);
    EXPECT_FALSE(z.npc->Agrro());
    EXPECT_EQ(z.npc->speed, 0);
    z.npc->mobility = 1;
    z.w.seconds(1.1);
    EXPECT_EQ(z.npc->state, States::Walk) << "the calm timer runs again";
  }
}

TEST(NpcBehaviour, DiesOnceAndLeavesACorpseThatMayBeEaten) {
  for (bool edible : {true, false}) {
    SCOPED_TRACE(edible);
    Zebra z;
    z.npc->eatable_corpse = edible;
    z.npc->Init();
    EXPECT_EQ(z.npc->interractale_type(), InterractableType::Enemy);
    int deaths = 0;
    z.npc->OnDeath.add([&](NPCBehaviour* n) {
      EXPECT_EQ(n, z.npc);
      ++deaths;
    });
    z.npc->TakeDamage(50);
    EXPECT_EQ(z.npc->hp, 0);
    EXPECT_TRUE(z.npc->Dead());
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(z.npc->anim->isInState(0, "Death"));
    ASSERT_EQ(z.w.popupsOut().size(), 1u);
    EXPECT_EQ(z.w.popupsOut()[0]->text->text, "-50");
    EXPECT_EQ(z.npc->interractale_type(), edible ? InterractableType::Food : InterractableType::Enemy);
    EXPECT_EQ(z.npc->enable_to_eat, edible);

    const eng::vec3 at = z.body().position();
    const States frozen = z.npc->state;
    z.npc->TakeDamage(50);
    EXPECT_EQ(deaths, 1) << "a corpse does not die again";
    EXPECT_EQ(z.w.popupsOut().size(), 1u) << "nor shows a popup";
    z.w.seconds(4);
    EXPECT_EQ(z.body().position(), at) << "it stays where it fell";
    EXPECT_EQ(z.npc->state, frozen);
  }
}

TEST(NpcBehaviour, AnAnimalSwitchedOffIsNotActedOn) {
  Zebra z;
  z.npc->Init();
  int deaths = 0, hits = 0;
  z.npc->OnDeath.add([&](NPCBehaviour*) { ++deaths; });
  z.w.player()->OnAttackEnemy.add([&](NPCBehaviour*) { ++hits; });
  const int before = z.health();
  z.npc->gameObject()->setActive(false);  // taken back into the pool, still in someone's list
  z.npc->TakeDamage(50);
  z.npc->Attack();
  EXPECT_EQ(z.npc->hp, 30);
  EXPECT_EQ(deaths, 0);
  EXPECT_TRUE(z.w.popupsOut().empty());
  EXPECT_EQ(z.health(), before);
  EXPECT_EQ(hits, 0);
}

TEST(NpcBehaviour, APoolWithoutPopupsIsToldOnceAndTheHitStillCounts) {
  Zebra z;
  z.npc->Init();
  z.w.pool()->hash.erase("Popup");
  z.log.clear();
  z.npc->TakeDamage(5);
  z.w.step();
  z.npc->TakeDamage(5);
  EXPECT_EQ(z.npc->hp, 20);
  int lines = 0;
  for (const std::string& l : z.log.lines()) lines += l.find("Zebra") != std::string::npos && l.find("\"Popup\"") != std::string::npos;
  EXPECT_EQ(lines, 1) << z.log.joined();
}

}  // namespace
