// The spawner on a flat terrain around the player: ring placement, the draw budget, taking
// back the far and the eaten, the events it re-raises and the scene-data faults it survives.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/platform/Random.h"
#include "game/core/StaticData.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/MonoPull.h"
#include "tests/game/wildlife/test_npc_fixture.h"

namespace {

struct Savanna {
  test::LogCapture log;
  f2::World w{"f2_spawner"};
  BotController* spawner = w.get<BotController>("Spawner");
  // Ticks come every respawn_cd (1 s) from the start; half a second past the n-th.
  void untilTick(int n) { w.seconds(n + 0.5 - eng::Time::time()); }
  bool out(BotController::NPCNode* n) const {
    return std::find(spawner->objects_spawned.begin(), spawner->objects_spawned.end(), n) != spawner->objects_spawned.end();
  }
  int count(const std::string& line) const {
    return static_cast<int>(std::count(log.lines().begin(), log.lines().end(), line));
  }
  int linesWith(const std::string& a, const std::string& b) const {
    int n = 0;
    for (const std::string& l : log.lines()) n += l.find(a) != std::string::npos && l.find(b) != std::string::npos;
    return n;
  }
};

TEST(Spawner, SpawnsOnePerTickOnTheRingUpToMaxObjects) {
  Savanna s;
  ASSERT_NE(s.spawner, nullptr);
  std::vector<NPCBehaviour*> spawned;
  std::vector<eng::vec3> at;
  int inits = 0;
  s.spawner->OnInit.add([&](NPCBehaviour*) { ++inits; });
  s.spawner->OnSpawn.add([&](NPCBehaviour* n) {
    spawned.push_back(n);
    at.push_back(n->gameObject()->transform().position());
  });
  for (int tick = 1; tick <= 5; ++tick) {
    s.untilTick(tick);
    EXPECT_EQ(static_cast<int>(spawned.size()), tick) << "one a tick";
  }
  s.untilTick(8);
  EXPECT_EQ(spawned.size(), 5u) << "max_objects reached: later ticks spawn nothing";
  EXPECT_EQ(inits, 5);
  EXPECT_EQ(s.spawner->GetSpawnedObjects(), spawned);
  std::vector<NPCBehaviour*> reused{nullptr};
  s.spawner->GetSpawnedObjects(reused);
  EXPECT_EQ(reused, spawned) << "the buffer is refilled, not appended to";
  for (size_t i = 0; i < at.size(); ++i) {
    const float r = f2::Flat(at[i], s.w.player()->position());
    EXPECT_GT(r, s.spawner->min_spawn_radius);
    EXPECT_LE(r, s.spawner->max_spawn_radius);
    EXPECT_NEAR(at[i].y, 0, 1e-3) << "on the ground";
    EXPECT_TRUE(spawned[i]->gameObject()->activeInHierarchy());
    EXPECT_EQ(spawned[i]->hp, spawned[i]->max_hp);
    EXPECT_EQ(spawned[i]->interractale_type(), InterractableType::Enemy);
  }

  s.spawner->Clear();
  EXPECT_TRUE(s.spawner->GetSpawnedObjects().empty());
  for (NPCBehaviour* n : spawned) EXPECT_FALSE(n->gameObject()->activeSelf());
}

// A search spends its whole budget of 100 draws and tests at most 99 of them.
TEST(Spawner, NoOpenGroundSpendsTheDrawBudgetAndLogsErr) {
  struct Case {
    const char* what;
    void (*spoil)(Savanna&);
  };
  const Case cases[] = {
      {"no ground", [](Savanna& s) { s.w.find("Ground")->setActive(false); }},
      {"min radius not below max", [](Savanna& s) { s.spawner->min_spawn_radius = s.spawner->max_spawn_radius; }},
      {"ground on the wrong layer", [](Savanna& s) { s.spawner->obj_with_allowed_layer = s.w.find("Player"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Savanna s;
    c.spoil(s);
    s.log.clear();
    for (int attempt = 1; attempt <= 3; ++attempt) {
      eng::Random expected = s.w.sim().engine().random();
      for (int i = 0; i < 100; ++i) expected.insideUnitCircle();
      s.spawner->Spawn();
      EXPECT_EQ(s.w.sim().engine().random().value(), expected.value()) << "exactly 100 draws";
      EXPECT_EQ(s.count("Err"), attempt);
    }
    EXPECT_TRUE(s.spawner->objects_spawned.empty());
    for (const auto& n : s.spawner->all_inited_npc) {  // the records made at the start, all unused
      EXPECT_FALSE(n->inited) << "nothing popped";
      EXPECT_FALSE(n->obj->activeSelf());
    }
  }
}

TEST(Spawner, TakesBackEveryFarAnimalInOneTickUnlessDontDestroy) {
  for (bool keepSecond : {false, true}) {
    SCOPED_TRACE(keepSecond);
    Savanna s;
    s.spawner->max_objects = 3;
    s.untilTick(3);
    ASSERT_EQ(s.spawner->objects_spawned.size(), 3u);
    auto nodes = s.spawner->objects_spawned;
    // The first two, next to each other in the list, go far away; the third stays near.
    nodes[0]->obj->transform().setPosition({500, 0, 0});
    nodes[1]->obj->transform().setPosition({0, 0, -500});
    nodes[1]->NPC()->dontDestroy = keepSecond;
    s.spawner->max_objects = 1;  // no spawn at that tick to hand an instance straight back out
    s.untilTick(4);
    EXPECT_FALSE(s.out(nodes[0]));
    EXPECT_FALSE(nodes[0]->obj->activeSelf());
    EXPECT_EQ(s.out(nodes[1]), keepSecond);
    EXPECT_EQ(nodes[1]->obj->activeSelf(), keepSecond);
    EXPECT_TRUE(s.out(nodes[2]));
    EXPECT_EQ(nodes[0]->NPC()->state, NPCBehaviour::States::Idle);
    EXPECT_FALSE(nodes[0]->NPC()->Agrro());
    s.untilTick(6);
    EXPECT_EQ(s.spawner->objects_spawned.size(), keepSecond ? 2u : 1u) << "a kept animal still counts";
  }
}

TEST(Spawner, AnEatenCorpseIsTakenBackBeforeOnEatedAndItsInstanceComesBackOnce) {
  Savanna s;
  s.spawner->max_objects = 1;
  s.untilTick(1);
  ASSERT_EQ(s.spawner->objects_spawned.size(), 1u);
  BotController::NPCNode* node = s.spawner->objects_spawned[0];
  NPCBehaviour* npc = node->NPC();
  int deaths = 0, eaten = 0, inits = 0, spawns = 0;
  s.spawner->OnDeath.add([&](NPCBehaviour* n) {
    EXPECT_EQ(n, npc);
    ++deaths;
  });
  s.spawner->OnEated.add([&](NPCBehaviour* n) {
    EXPECT_EQ(n, npc);
    EXPECT_FALSE(npc->gameObject()->activeSelf()) << "switched off first";
    EXPECT_FALSE(s.out(node)) << "and no longer out";
    ++eaten;
  });
  s.spawner->OnInit.add([&](NPCBehaviour*) { ++inits; });
  s.spawner->OnSpawn.add([&](NPCBehaviour*) { ++spawns; });

  npc->TakeDamage(1000);
  EXPECT_EQ(deaths, 1);
  npc->Eated();
  EXPECT_EQ(eaten, 1);
  EXPECT_TRUE(npc->Dead()) << "a corpse keeps its state in the pool";

  // No longer out: its events are not the spawner's any more.
  npc->OnDeath.raise(npc);
  npc->Eated();
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(eaten, 1);
  s.spawner->OnNPCDie(npc);  // a quest animal's death comes this way and always counts
  EXPECT_EQ(deaths, 2);

  s.untilTick(2);
  ASSERT_EQ(spawns, 1);
  EXPECT_EQ(s.spawner->objects_spawned[0], node) << "the pool hands the same instance out again";
  EXPECT_EQ(inits, 0) << "its handlers were attached once";
  EXPECT_FALSE(npc->Dead());
  npc->TakeDamage(1000);
  EXPECT_EQ(deaths, 3) << "one death, one event";
}

// The kill reward is the spawner's first listener, the player's corpse check the second: the
// eat button appears with the reward already paid.
TEST(Spawner, AKillIsRewardedBeforeTheCorpseCheckShowsTheEatButton) {
  Savanna s;
  s.spawner->max_objects = 1;
  s.untilTick(1);
  ASSERT_EQ(s.spawner->objects_spawned.size(), 1u);
  NPCBehaviour* npc = s.spawner->objects_spawned[0]->NPC();
  s.w.player()->Interractable_Enter(npc);  // in reach as it dies
  const int gold = StaticData::GoldCurrent;
  int goldAtButton = -1;
  auto* probe = s.w.get<test::TProbe>("Hud/Eat");
  ASSERT_NE(probe, nullptr);
  probe->hook = [&](test::TProbe&, const std::string& cb) {
    if (cb == "onEnable") goldAtButton = StaticData::GoldCurrent;
  };
  bool sawBoth = false;
  s.spawner->OnDeath.add([&](NPCBehaviour*) {
    sawBoth = StaticData::GoldCurrent == gold + npc->reward && s.w.find("Hud/Eat")->activeSelf();
  });
  npc->TakeDamage(1000);
  EXPECT_EQ(goldAtButton, gold + npc->reward);
  EXPECT_TRUE(sawBoth) << "later listeners run after both";
}

TEST(Spawner, BadKeysAreToldOnceAndTheSceneRunsOn) {
  struct Case {
    std::vector<std::string> keys;
    const char* told;
  };
  const Case cases[] = {
      {{}, "has no keys"},
      {{"Nope"}, "\"Nope\""},
      {{"Rock"}, "has no NPCBehaviour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    Savanna s;
    s.spawner->keys = c.keys;
    s.log.clear();
    s.untilTick(4);
    EXPECT_TRUE(s.spawner->objects_spawned.empty());
    EXPECT_EQ(s.linesWith("Spawner", c.told), 1) << s.log.joined();
    for (const auto& node : s.w.pool()->hash["Rock"]) EXPECT_FALSE(node.obj->activeSelf()) << "given back";
    EXPECT_GE(eng::Time::frameCount(), 200);
  }
}

}  // namespace

// The pool is filled as the spawner starts, for the animals it can have out of each kind short
// of a four-standard-deviation run of luck, and never for more than it keeps out.
TEST(Spawner, ReservesEachKindForItsShareOfTheAnimalsOut) {
  struct Case {
    int out;
    double share;
    int expected;
  };
  const Case cases[] = {
      {14, 4.0 / 15, 12},  // the play scene's zebras
      {14, 1.0 / 15, 6},   // its lion
      {3, 1.0, 3},         // a single kind: all of them
      {0, 0.5, 0},
      {600, 1.0 / 8, 109},  // a big herd: not 600 of every kind
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BotController::ShareOfOut(c.out, c.share), c.expected) << c.out << " " << c.share;
  }
  Savanna s;
  for (const std::string& key : s.spawner->keys) {
    const auto listed = std::count(s.spawner->keys.begin(), s.spawner->keys.end(), key);
    EXPECT_GE(s.spawner->pull->InstanceCount(key),
              BotController::ShareOfOut(s.spawner->max_objects, double(listed) / double(s.spawner->keys.size())))
        << key;
  }
}
