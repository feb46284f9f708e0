// The physics world follows every way an object can be moved between steps: its own pose, a
// parent's or grandparent's, a new parent, a scaled parent. Static colliders, triggers,
// kinematic and dynamic bodies (one with its collider off its centre), and a body's collider on a
// child object alike.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "tests/physics/PhysicsLab.h"

using eng::GameObject;
using eng::vec3;

namespace {

enum class Kind { Static, Trigger, Kinematic, Dynamic, BodyWithChildPart };

// Mount / Arm / Thing (/ Part), the thing a unit box 5 above the arm; Other elsewhere.
struct Rig : test::PhysicsLab {
  GameObject *mount, *arm, *thing, *other;
  GameObject* box;  // the object carrying the box
  Rig(Kind kind, vec3 centre = vec3(0)) {
    mount = make("Mount", {0, 0, 0});
    arm = sim().scene().createObject("Arm", mount);
    thing = sim().scene().createObject("Thing", arm);
    thing->transform().setLocalPosition({0, 5, 0});
    other = make("Other", {20, 0, 0});
    box = thing;
    if (kind == Kind::BodyWithChildPart) {
      box = sim().scene().createObject("Part", thing);
      box->transform().setLocalPosition({0, 0, 0});
    }
    for (GameObject* g : {thing, box}) g->setLayer(sim().engine().layers().layer("Body"));
    if (kind != Kind::Static && kind != Kind::Trigger) {
      auto* rb = add<eng::Rigidbody>(thing);
      rb->isKinematic = kind == Kind::Kinematic;
      rb->useGravity = false;
    }
    auto* c = add<eng::BoxCollider>(box);
    c->isTrigger = kind == Kind::Trigger;
    c->center = centre;
    steps(5);  // settled: everything read and synced at least once
  }
  // The top of the box as a short ray straight down through `at` meets it, or NaN for none
  // (short: Bullet's ray against a box is less exact the longer the ray).
  float topAt(vec3 at) {
    auto hit = eng::Physics::raycast(at + vec3(0, 3, 0), {0, -1, 0}, 6, sim().engine().layers().mask({"Body"}),
                                     eng::QueryTriggers::Collide);
    return hit ? hit->point.y : std::numeric_limits<float>::quiet_NaN();
  }
};

}  // namespace

TEST(PoseSync, EveryWayOfMovingIsTakenIntoTheWorld) {
  struct Move {
    const char* name;
    std::function<void(Rig&)> apply;
    float scale;  // of the box in the world afterwards
  };
  const Move moves[] = {
      {"own local position", [](Rig& r) { r.thing->transform().setLocalPosition({10, 5, 0}); }, 1},
      {"own world position", [](Rig& r) { r.thing->transform().setPosition({0, 5, 10}); }, 1},
      {"parent moved", [](Rig& r) { r.arm->transform().setLocalPosition({-10, 0, 0}); }, 1},
      {"grandparent moved", [](Rig& r) { r.mount->transform().setPosition({0, 3, -10}); }, 1},
      {"grandparent turned", [](Rig& r) { r.mount->transform().setEulerAngles({0, 0, 90}); }, 1},
      {"new parent, local pose kept", [](Rig& r) { r.thing->setParent(r.other, false); }, 1},
      {"parent scaled", [](Rig& r) { r.arm->transform().setLocalScale({2, 2, 2}); }, 2},
  };
  struct Case {
    Kind kind;
    const char* name;
    vec3 centre;  // of the box in its object
  };
  // A body of one collider off its centre is that shape placed there, not a compound.
  const Case kinds[] = {{Kind::Static, "static", vec3(0)},
                        {Kind::Trigger, "trigger", vec3(0)},
                        {Kind::Kinematic, "kinematic", vec3(0)},
                        {Kind::Dynamic, "dynamic", vec3(0)},
                        {Kind::Kinematic, "kinematic, box off its centre", {0.5f, 0, 1.5f}},
                        {Kind::Dynamic, "dynamic, box off its centre", {0.5f, 0, 1.5f}},
                        {Kind::BodyWithChildPart, "body with its box on a child", vec3(0)}};
  for (const Case& k : kinds) {
    for (const Move& m : moves) {
      SCOPED_TRACE(std::string(k.name) + ", " + m.name);
      Rig rig(k.kind, k.centre);
      const auto boxAt = [&] { return rig.box->transform().transformPoint(k.centre); };
      const vec3 from = boxAt();
      ASSERT_NEAR(rig.topAt(from), from.y + 0.5f, 1e-3f);
      m.apply(rig);
      rig.steps(1);
      const vec3 to = boxAt();
      ASSERT_GT(glm::length(to - from), 1) << "the move did not move the box";
      EXPECT_NEAR(rig.topAt(to), to.y + 0.5f * m.scale, 1e-3f);
      if (m.scale == 1) {
        EXPECT_TRUE(std::isnan(rig.topAt(from))) << "still found where it was";
      }
      // And it stays where it was put.
      rig.steps(3);
      EXPECT_NEAR(rig.topAt(to), to.y + 0.5f * m.scale, 1e-3f);
      EXPECT_LT(glm::length(boxAt() - to), 1e-4f) << "the object was written back off its place";
    }
  }
}

TEST(PoseSync, ABodysPartMovedWithinItIsRebuiltThere) {
  Rig rig(Kind::BodyWithChildPart);
  rig.box->transform().setLocalPosition({6, 0, 0});
  rig.steps(1);
  const vec3 to = rig.box->transform().position();
  EXPECT_NEAR(to.x, 6, 1e-4f);
  EXPECT_NEAR(rig.topAt(to), to.y + 0.5f, 1e-3f);
  EXPECT_TRUE(std::isnan(rig.topAt(rig.thing->transform().position())));
}

TEST(PoseSync, ADynamicBodyMovedOnlyByItsParentKeepsTheNewPlace) {
  Rig rig(Kind::Dynamic);
  auto* rb = rig.thing->getComponent<eng::Rigidbody>();
  rig.steps(200);  // long enough to fall asleep
  rig.mount->transform().setLocalPosition({0, 0, 7});
  rig.steps(1);
  EXPECT_FALSE(rb->isSleeping());
  EXPECT_NEAR(rig.thing->transform().position().z, 7, 1e-4f);
  EXPECT_NEAR(rig.thing->transform().localPosition().z, 0, 1e-4f) << "written back relative to the moved parent";
}

// Bodies, their colliders and the triggers riding them coming and going in any order, many
// at a time (a pool, a teardown): the world keeps count and every trigger knows its body.
TEST(PoseSync, ComingAndGoingInBulkKeepsTheWorldInStep) {
  test::PhysicsLab lab;
  struct Animal {
    GameObject* go;
    GameObject* reach;
    eng::Rigidbody* rb;
    eng::BoxCollider* box;
    eng::BoxCollider* zone;
  };
  std::vector<Animal> herd;
  for (int i = 0; i < 150; ++i) {
    GameObject* go = lab.make("A" + std::to_string(i), {float(i % 15) * 3, 1, float(i / 15) * 3}, "Body");
    GameObject* reach = lab.sim().scene().createObject("Reach", go);
    auto* rb = lab.add<eng::Rigidbody>(go);
    rb->isKinematic = true;
    auto* zone = lab.add<eng::BoxCollider>(reach);
    zone->isTrigger = true;
    herd.push_back({go, reach, rb, lab.add<eng::BoxCollider>(go), zone});
  }
  std::mt19937 rng(11);
  auto any = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int round = 0; round < 60 && !herd.empty(); ++round) {
    // A burst of changes between two steps.
    for (int k = 0; k < 25 && !herd.empty(); ++k) {
      const std::size_t i = any(herd.size());
      Animal& a = herd[i];
      switch (any(5)) {
        case 0: a.rb->setEnabled(!a.rb->enabled()); break;
        case 1: a.box->setEnabled(!a.box->enabled()); break;
        case 2: a.reach->setActive(!a.reach->activeSelf()); break;
        case 3: a.go->setActive(!a.go->activeSelf()); break;
        default:
          lab.sim().scene().destroy(a.go);
          herd.erase(herd.begin() + std::ptrdiff_t(i));
          break;
      }
    }
    lab.steps(1);
    int bodies = 0, boxes = 0, zones = 0;
    for (const Animal& a : herd) {
      bodies += a.rb->isActiveAndEnabled();
      boxes += a.box->isActiveAndEnabled();
      zones += a.zone->isActiveAndEnabled();
      if (a.zone->isActiveAndEnabled()) {
        EXPECT_EQ(a.zone->attachedRigidbody(), a.rb->isActiveAndEnabled() ? a.rb : nullptr) << a.go->name();
      }
    }
    const auto stats = eng::PhysicsModule::current()->stats();
    EXPECT_EQ(stats.bodies, bodies);
    EXPECT_EQ(stats.colliders, boxes);
    EXPECT_EQ(stats.triggers, zones);
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "in round " << round;
      return;
    }
  }
}
