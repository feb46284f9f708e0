// Ray casts and sphere overlaps: the layer mask, the distance and triggers decide what they see.
#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/physics/PhysicsLab.h"

namespace {

// A ray from y = 10 straight down meets, top to bottom: a trigger sphere (Zone, top at 8.5),
// a crate (Body, top at 5.5) and the ground (Ground, top at 0).
struct Stack : test::PhysicsLab {
  Stack() {
    add<eng::BoxCollider>(make("Ground", {0, -0.5f, 0}, "Ground"))->size = {20, 1, 20};
    add<eng::BoxCollider>(make("Crate", {0, 5, 0}, "Body"));
    auto* zone = add<eng::SphereCollider>(make("Zone", {0, 8, 0}, "Zone"));
    zone->isTrigger = true;
  }
  uint32_t mask(std::initializer_list<std::string_view> names) { return sim().engine().layers().mask(names); }
};

}  // namespace

TEST(Queries, RaycastKeepsToTheMaskTheDistanceAndTheTriggerChoice) {
  Stack lab;
  struct Case {
    const char* name;
    uint32_t mask;
    float maxDistance;
    eng::QueryTriggers triggers;
    const char* expected;  // object hit, or null for none
    float distance;
  };
  const uint32_t all = eng::LayerMask::everything();
  const Case cases[] = {
      {"nearest solid", all, 100, eng::QueryTriggers::Ignore, "Crate", 4.5f},
      {"unlimited", all, eng::Physics::kInfinity, eng::QueryTriggers::Ignore, "Crate", 4.5f},
      {"triggers asked for", all, 100, eng::QueryTriggers::Collide, "Zone", 1.5f},
      {"ground only", lab.mask({"Ground"}), 100, eng::QueryTriggers::Ignore, "Ground", 10},
      {"ground and zone, triggers asked", lab.mask({"Ground", "Zone"}), 100, eng::QueryTriggers::Collide, "Zone", 1.5f},
      {"too short for the crate", all, 4.4f, eng::QueryTriggers::Ignore, nullptr, 0},
      {"just reaches the crate", all, 4.6f, eng::QueryTriggers::Ignore, "Crate", 4.5f},
      {"too short for the ground", lab.mask({"Ground"}), 9.9f, eng::QueryTriggers::Ignore, nullptr, 0},
      {"empty mask", 0, 100, eng::QueryTriggers::Collide, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = eng::Physics::raycast({0, 10, 0}, {0, -2, 0}, c.maxDistance, c.mask, c.triggers);
    if (!c.expected) {
      EXPECT_FALSE(hit) << "hit " << hit->gameObject()->name();
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject()->name(), c.expected);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3);
    EXPECT_NEAR(hit->point.y, 10 - c.distance, 1e-3);
    EXPECT_NEAR(hit->normal.y, 1, 1e-4);
  }
  auto all3 = eng::Physics::raycastAll({0, 10, 0}, {0, -1, 0}, 100, all, eng::QueryTriggers::Collide);
  ASSERT_EQ(all3.size(), 3u);
  EXPECT_EQ(all3[0].gameObject()->name(), "Zone");
  EXPECT_EQ(all3[1].gameObject()->name(), "Crate");
  EXPECT_EQ(all3[2].gameObject()->name(), "Ground");
}

TEST(Queries, RaycastFindsTheColliderOfABodyAndSeesItMove) {
  Stack lab;
  // A body with two colliders side by side: the hit names the one the ray meets.
  eng::GameObject* cart = lab.make("Cart", {5, 5, 0}, "Body");
  auto* rb = lab.add<eng::Rigidbody>(cart);
  rb->useGravity = false;
  auto* left = lab.add<eng::BoxCollider>(cart);
  left->center = {-1, 0, 0};
  auto* right = lab.add<eng::BoxCollider>(cart);
  right->center = {1, 0, 0};
  lab.steps(1);
  auto hit = eng::Physics::raycast({6, 10, 0}, {0, -1, 0}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, right);
  EXPECT_EQ(hit->rigidbody, rb);
  hit = eng::Physics::raycast({4, 10, 0}, {0, -1, 0}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, left);

  // A direct move is seen by the next step, or at once after syncTransforms.
  cart->transform().setPosition({5, 2, 0});
  eng::Physics::syncTransforms();
  hit = eng::Physics::raycast({6, 10, 0}, {0, -1, 0}, 100);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 2.5f, 1e-3);

  // Switched off: gone from queries at once.
  right->setEnabled(false);
  hit = eng::Physics::raycast({6, 10, 0}, {0, -1, 0}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject()->name(), "Ground");
}

TEST(Queries, OverlapSphereListsCollidersInCreationOrder) {
  Stack lab;
  auto names = [](const std::vector<eng::Collider*>& v) {
    std::vector<std::string> out;
    for (auto* c : v) out.push_back(c->gameObject()->name());
    return out;
  };
  using V = std::vector<std::string>;
  const uint32_t all = eng::LayerMask::everything();
  EXPECT_EQ(names(eng::Physics::overlapSphere({0, 6.5f, 0}, 1.2f, all)), (V{"Crate"}));
  EXPECT_EQ(names(eng::Physics::overlapSphere({0, 6.5f, 0}, 1.2f, all, eng::QueryTriggers::Collide)), (V{"Crate", "Zone"}));
  EXPECT_EQ(names(eng::Physics::overlapSphere({0, 3, 0}, 10, lab.mask({"Ground", "Zone"}), eng::QueryTriggers::Collide)),
            (V{"Ground", "Zone"}));
  EXPECT_EQ(names(eng::Physics::overlapSphere({0, 3, 0}, 1, all)), V{});
}
