// Spawn zones fill their disc from the pool while the player is inside, take an eaten piece away
// at once and give everything back when the player leaves; water barrels vanish for a while
// once used.
#include <algorithm>
#include <set>
#include <string>

#include "engine/core/Time.h"
#include "engine/model/MeshPart.h"
#include "engine/physics/Collider.h"
#include "game/wildlife/Food.h"
#include "game/wildlife/MonoPull.h"
#include "game/wildlife/SpawnZone.h"
#include "game/wildlife/water_barrel.h"
#include "tests/game/ui/SceneRun.h"

namespace {

// Scene tests for the traffic between a spawn zone, the shared object pool and the food it puts
// out, and for a water barrel's timed absence. The player is teleported in and out of a zone, and
// the tests then compare two records that must agree: the zone's own list and the pool's active
// flags. The pool is reached through a static instance, so it has to be initialised before the
// scene takes its first steps. The barrel test depends on exact sums of simulated time instead.
const std::filesystem::path kZoneData = std::filesystem::path(__FILE__).parent_path() / "data";
constexpr float kStep = 0.02f;  // one physics step a frame

struct ZoneScene : f1::SceneRun {
  SpawnZone* zone = nullptr;
  ZoneScene()
      : SceneRun(kZoneData, "f1_spawn_zone", {{std::string(TIDEMAW_CONTENT_DIR) + "/models/water_barrel.json", "models/water_barrel.json"}},
                 kStep) {
    if (!ok) return;
    get<MonoPull>("Pool")->Init();  // the play scene controller's work
    zone = get<SpawnZone>("Zone");
    step(2);
  }
  // Teleports and then runs two frames, so that the zones have reacted to the new position by the
  // time a test looks at them.
  void move(const std::string& who, eng::vec3 to) {
    find(who)->transform().setPosition(to);
    step(2);
  }
  // Every kind of the pool made edible, as the meat of the play scene is: the templates (later
  // copies inherit it) and the instances the zones had the pool make as they started.
  void makeEdible() {
    // Call this once per scene and before the player's first entry: each call adds another Food,
    // and pieces already put out would have had none for the zone to listen to.
    for (const char* kind : {"Pool/Rock", "Pool/Bush"}) {
      for (const auto& obj : find(kind)->children()) obj->addComponent<Food>();
    }
  }
  bool listed(const eng::GameObject* obj) const {
    return std::any_of(zone->objects_spawned.begin(), zone->objects_spawned.end(),
                       [obj](const eng::Ref<eng::GameObject>& r) { return r.get() == obj; });
  }
};

// Searches the whole pool by identity and gives null for an object it doesn't own. The result
// points into the pool's own storage, so use it at once and don't keep it across a call that may
// add instances.
const MonoPull::PullNode* nodeOf(const eng::GameObject* obj) {
  for (const auto& [key, nodes] : MonoPull::Instance->hash) {
    for (const auto& n : nodes) {
      if (n.obj.get() == obj) return &n;
    }
  }
  return nullptr;
}

TEST(SpawnZone, FillsOnThePlayersEntryAndClearsOnItsExit) {
  ZoneScene s;
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(s.zone->pull.get(), MonoPull::Instance.get());
  EXPECT_TRUE(s.zone->objects_spawned.empty());

  s.move("Zebra", {1, 1, 1});
  EXPECT_TRUE(s.zone->objects_spawned.empty()) << "only the player fills a zone";

  std::set<eng::GameObject*> first;
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    s.move("Player", {0, 1, 0});
    ASSERT_EQ(s.zone->objects_spawned.size(), 3u);
    // The order looks at x and z only, so two pieces standing on the same spot count as one and
    // the size check below would give less than 3.
    std::set<eng::vec3, bool (*)(const eng::vec3&, const eng::vec3&)> places(
        [](const eng::vec3& a, const eng::vec3& b) { return std::tie(a.x, a.z) < std::tie(b.x, b.z); });
    for (const auto& ref : s.zone->objects_spawned) {
      eng::GameObject* obj = ref.get();
      ASSERT_NE(obj, nullptr);
      EXPECT_TRUE(obj->activeSelf());
      const std::string kind = obj->parent()->name();
      EXPECT_TRUE(kind == "Rock" || kind == "Bush") << kind;
      const eng::vec3 p = obj->transform().position();
      EXPECT_NEAR(p.y, 0.5f, 1e-4f) << "on the ground's top";
      // The distance is taken from the world origin, so this holds only while the zone's centre
      // stands there.
      EXPECT_LE(std::hypot(p.x, p.z), 4.0f + 1e-4f) << "inside the disc";
      places.insert(p);
      if (visit == 0) first.insert(obj);
    }
    EXPECT_EQ(places.size(), 3u) << "each at its own random point";

    s.move("Player", {0, 1, 40});
    EXPECT_TRUE(s.zone->objects_spawned.empty());
    // Pieces from the first visit are checked after the second one too, whether or not the pool
    // handed the same ones out again.
    for (eng::GameObject* obj : first) EXPECT_FALSE(obj->activeSelf()) << obj->path();
    for (const auto& [key, nodes] : MonoPull::Instance->hash) {
      for (const auto& n : nodes) EXPECT_FALSE(n.active) << key << ": all back in the pool";
    }
  }
}

TEST(SpawnZone, AnObjectGivenBackByOthersMeanwhileIsHarmless) {
  ZoneScene s;
  ASSERT_TRUE(s.ok) << s.error;
  s.move("Player", {0, 1, 0});
  ASSERT_EQ(s.zone->objects_spawned.size(), 3u);
  eng::GameObject* eaten = s.zone->objects_spawned[0].get();
  // Goes straight to the pool, so the zone's list still names the piece when the player leaves and
  // the zone gives back something already returned.
  MonoPull::Instance->Return(eaten);
  s.move("Player", {0, 1, 40});
  s.logs.clear();
  s.move("Player", {0, 1, 0});
  EXPECT_EQ(s.zone->objects_spawned.size(), 3u);
  EXPECT_TRUE(s.logs.lines().empty()) << s.logs.joined();
}

TEST(SpawnZone, AnEatenPieceGoesBackAtOnceAndReentryPutsOutFreshOnes) {
  ZoneScene s;
  ASSERT_TRUE(s.ok) << s.error;
  s.makeEdible();
  std::set<Food*> heard;
  for (int visit = 0; visit < 3; ++visit) {
    SCOPED_TRACE(visit);
    s.move("Player", {0, 1, 0});
    ASSERT_EQ(s.zone->objects_spawned.size(), 3u) << "the full number each visit";
    for (const auto& ref : s.zone->objects_spawned) {
      ASSERT_TRUE(ref->activeSelf());
      heard.insert(ref->getComponent<Food>());
    }
    // The pointer is taken out first because eating removes the entry from the list. The index
    // moves through 0, 1 and 2 over the visits, so the first, middle and last entries each get
    // removed once.
    eng::GameObject* eaten = s.zone->objects_spawned[visit % 3].get();
    eaten->getComponent<Food>()->Eated();
    EXPECT_FALSE(eaten->activeSelf());
    EXPECT_FALSE(s.listed(eaten));
    EXPECT_EQ(s.zone->objects_spawned.size(), 2u) << "the rest stay";
    ASSERT_NE(nodeOf(eaten), nullptr);
    EXPECT_FALSE(nodeOf(eaten)->active) << "free for the pool to hand out again";
    s.move("Player", {0, 1, 40});
    EXPECT_TRUE(s.zone->objects_spawned.empty());
  }
  // Handed out again and again, each piece is listened to once.
  for (Food* f : heard) EXPECT_EQ(f->OnEat.count(), 1u) << f->gameObject()->path();
}

TEST(SpawnZone, APieceEatenAfterTheZoneClearedIsNotItsToTake) {
  ZoneScene s;
  ASSERT_TRUE(s.ok) << s.error;
  s.makeEdible();
  s.move("Player", {0, 1, 0});
  ASSERT_EQ(s.zone->objects_spawned.size(), 3u);
  eng::GameObject* piece = s.zone->objects_spawned[0].get();
  s.move("Player", {0, 1, 40});
  ASSERT_FALSE(piece->activeSelf());

  // Out for someone else now: its meal is that one's business.
  const std::string kind = piece->parent()->name();
  // The pool may hand out other instances of the kind first, so popping goes on until this very
  // piece is out, with eight tries as the limit.
  for (int i = 0; i < 8 && !piece->activeSelf(); ++i) MonoPull::Instance->Pop(kind);
  ASSERT_TRUE(piece->activeSelf());
  // The zone listens to a piece even after clearing, so it hears this meal too. It must ignore it
  // because the piece is no longer in its list; returning it would take it from its new holder.
  piece->getComponent<Food>()->Eated();
  EXPECT_TRUE(piece->activeSelf());
  EXPECT_TRUE(nodeOf(piece)->active);
  EXPECT_TRUE(s.zone->objects_spawned.empty());
}

TEST(SpawnZone, ZoneFaultsAreLoggedOnceAndSpawnNothing) {
  const struct {
    const char* zone;
    eng::vec3 at;
    const char* logged;
  } cases[] = {
      {"Hole", {500, 1, 0}, "Hole: SpawnZone: no ground under a spawn point"},
      {"Bare", {-500, 1, 0}, "Bare: SpawnZone: allowed_objects_keys is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    ZoneScene s;
    ASSERT_TRUE(s.ok) << s.error;
    // Two entries against one expected log line show that the fault is not repeated on each visit.
    for (int visit = 0; visit < 2; ++visit) {
      s.move("Player", c.at);
      s.move("Player", {0, 1, 40});
    }
    EXPECT_TRUE(s.get<SpawnZone>(c.zone)->objects_spawned.empty());
    EXPECT_EQ(s.logs.lines().size(), 1u) << s.logs.joined();
    EXPECT_TRUE(s.logs.has(c.logged)) << s.logs.joined();
    // A spawn that fails part-way must not leave an instance marked as in use.
    for (const auto& [key, nodes] : MonoPull::Instance->hash) {
      for (const auto& n : nodes) EXPECT_FALSE(n.active) << key;
    }
    // The good zone beside it is untouched by the fault.
    s.move("Player", {0, 1, 0});
    EXPECT_EQ(s.zone->objects_spawned.size(), 3u);
  }
}

TEST(SpawnZone, AttachToGroundFindsTheGroundBelowOrAbove) {
  ZoneScene s;
  ASSERT_TRUE(s.ok) << s.error;
  s.zone->transform().setPosition({3, 40, 2});
  s.zone->AttachToGround();
  EXPECT_NEAR(glm::distance(s.zone->transform().position(), eng::vec3(3, 0.5f, 2)), 0, 1e-4f);
  // From below, the first surface met is the underside: -0.5 here against 0.5 from above, as the
  // ground is one unit thick.
  s.zone->transform().setPosition({3, -40, 2});
  s.zone->AttachToGround();
  EXPECT_NEAR(glm::distance(s.zone->transform().position(), eng::vec3(3, -0.5f, 2)), 0, 1e-4f);
  auto* hole = s.get<SpawnZone>("Hole");
  hole->AttachToGround();
  EXPECT_EQ(hole->transform().position(), eng::vec3(500, 0.5f, 0)) << "nothing found: stays";
}

// Drawn and touchable, or neither: every model part and collider of the barrel as one.
int present(const eng::GameObject* barrel) {
  int on = 0, total = 0;
  for (auto* p : barrel->getComponentsInChildren<eng::MeshPart>(true)) on += p->enabled(), ++total;
  for (auto* c : barrel->getComponentsInChildren<eng::Collider>(true)) on += c->enabled() && c->inWorld(), ++total;
  // 1 is all on, 0 all off and -1 a mixture: two parts drawn with one collider out of the world
  // gives 2 of 3, so -1. A barrel with no parts or colliders would count as 1, which is why the
  // test first checks that the model is built.
  return on == total ? 1 : on == 0 ? 0 : -1;
}

TEST(WaterBarrel, GoneForItsTimeAfterUseThenBackAsWater) {
  ZoneScene s;
  ASSERT_TRUE(s.ok) << s.error;
  eng::GameObject* go = s.find("Barrel");
  auto* barrel = go->getComponent<water_barrel>();
  ASSERT_EQ(barrel->time, 30) << "the default";
  ASSERT_GE(go->getComponentsInChildren<eng::MeshPart>(true).size(), 2u) << "the model is built";
  ASSERT_EQ(present(go), 1);
  go->setTag("Untagged");  // whatever it was tagged, it comes back as water

  barrel->Use();
  s.step();
  EXPECT_FALSE(barrel->enable);
  EXPECT_EQ(present(go), 0);
  EXPECT_EQ(go->tag(), "Untagged");
  EXPECT_TRUE(go->activeSelf()) << "kept, only hidden";

  // Paused time does not count.
  eng::Time::setTimeScale(0);
  // Were these 5 s counted, the total before the "still gone" check would be about 34.9 s and the
  // barrel would already be back.
  s.sim->stepSeconds(5);
  eng::Time::setTimeScale(1);
  s.sim->stepSeconds(20);
  barrel->Use();  // a second use within the time runs beside the first
  // One 0.02 s step, 20 s and 9.9 s make 29.92 s, just short of 30; the next 0.2 s crosses it. Had
  // the second use restarted the wait, the barrel would stay hidden until about 50 s.
  s.sim->stepSeconds(9.9);
  EXPECT_EQ(present(go), 0);
  s.sim->stepSeconds(0.2);
  EXPECT_EQ(present(go), 1) << "back when the first use's time is up";
  EXPECT_EQ(go->tag(), "water");
  // Runs to about 55 s, past the end of the second use's own wait, which must find the barrel
  // present and leave it so.
  s.sim->stepSeconds(25);
  EXPECT_EQ(present(go), 1);
  EXPECT_FALSE(barrel->enable) << "nothing sets it back";
}

}  // namespace
