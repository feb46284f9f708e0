// A collider's or body's record in the physics world is made as the component is made and kept
// while it is switched off (a pooled animal comes and goes): what comes back must be what the
// component is now, and what is destroyed must leave nothing behind.
#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/physics/PhysicsLab.h"

namespace {

float topUnder(float x) {
  auto hit = eng::Physics::raycast({x, 50, 0}, {0, -1, 0}, 100);
  return hit ? hit->point.y : -1000.f;
}

eng::PhysicsModule::Stats stats(test::PhysicsLab& lab) { return lab.sim().engine().module<eng::PhysicsModule>()->stats(); }

}  // namespace

TEST(ParkedRecords, ABodySwitchedOffAndOnComesBackAsItIsNow) {
  test::PhysicsLab lab;
  lab.add<eng::BoxCollider>(lab.make("Ground", {0, -0.5f, 0}, "Ground"))->size = {40, 1, 40};
  // Made switched off, as the pool's instances are: never in the world until switched on.
  eng::GameObject* ball = lab.make("Ball", {0, 3, 0}, "Body");
  ball->setActive(false);
  auto* rb = lab.add<eng::Rigidbody>(ball);
  rb->useGravity = false;
  rb->isKinematic = true;
  auto* shape = lab.add<eng::SphereCollider>(ball);
  lab.steps(1);
  EXPECT_FALSE(rb->inWorld());
  EXPECT_NEAR(topUnder(0), 0, 1e-3) << "only the ground";

  struct Visit {
    float x, y, radius;
  };
  const Visit visits[] = {{0, 3, 0.5f}, {5, 4, 2}, {5, 4, 2}, {-6, 2, 1}};
  for (const Visit& v : visits) {
    SCOPED_TRACE(v.x);
    // Moved and resized while off, as a spawner does before switching one on.
    ball->transform().setPosition({v.x, v.y, 0});
    shape->radius = v.radius;
    ball->setActive(true);
    lab.steps(1);
    EXPECT_TRUE(rb->inWorld());
    EXPECT_EQ(shape->attachedRigidbody(), rb);
    EXPECT_NEAR(topUnder(v.x), v.y + v.radius, 1e-3);
    ball->setActive(false);
    EXPECT_FALSE(rb->inWorld());
    EXPECT_NEAR(topUnder(v.x), 0, 1e-3) << "gone from queries at once";
    lab.steps(1);
  }
  EXPECT_EQ(stats(lab).bodies, 0);
  EXPECT_EQ(stats(lab).colliders, 1) << "the ground";
}

TEST(ParkedRecords, ComponentsDestroyedOnOffOrNeverSwitchedOnLeaveNothing) {
  test::PhysicsLab lab;
  lab.add<eng::BoxCollider>(lab.make("Ground", {0, -0.5f, 0}, "Ground"))->size = {40, 1, 40};
  // Enough of them that the world sweeps its dead records more than once.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 50; ++i) {
      eng::GameObject* crate = lab.make("Crate", {float(i % 10), 1, 0}, "Body");
      const bool neverOn = i % 3 == 0;
      if (neverOn) crate->setActive(false);
      lab.add<eng::Rigidbody>(crate)->isKinematic = true;
      lab.add<eng::BoxCollider>(crate);
      lab.steps(1);
      if (i % 3 == 1) crate->setActive(false);  // switched off, then destroyed
      lab.sim().scene().destroy(crate);
    }
    lab.steps(2);
  }
  EXPECT_EQ(stats(lab).bodies, 0);
  EXPECT_EQ(stats(lab).colliders, 1);
  EXPECT_NEAR(topUnder(3), 0, 1e-3);
  // And the world still takes new ones.
  auto* last = lab.add<eng::BoxCollider>(lab.make("Last", {3, 2, 0}));
  lab.steps(1);
  EXPECT_TRUE(last->inWorld());
  EXPECT_NEAR(topUnder(3), 2.5f, 1e-3);
}

// An object out of the world keeps its place in Bullet's broadphase for its next add; that
// place must meet nothing: no body lands on it, no query or walk's ground sweep sees it.
TEST(ParkedRecords, APlaceKeptForAnObjectOutOfTheWorldMeetsNothing) {
  test::PhysicsLab lab;
  lab.add<eng::BoxCollider>(lab.make("Ground", {0, -0.5f, 0}, "Ground"))->size = {40, 1, 40};
  enum Kind { Kinematic, Dynamic, Static, Trigger };
  for (Kind k : {Kinematic, Dynamic, Static, Trigger}) {
    SCOPED_TRACE(int(k));
    eng::GameObject* crate = lab.make("Crate", {0, 0.5f, 0}, "Body");
    if (k == Kinematic || k == Dynamic) lab.add<eng::Rigidbody>(crate)->isKinematic = k == Kinematic;
    auto* box = lab.add<eng::BoxCollider>(crate);
    box->size = {2, 1, 2};
    box->isTrigger = k == Trigger;
    lab.steps(2);
    crate->setActive(false);
    // A ball dropped on the spot, and a walker pushed across it by its transform (a walk
    // sweeps for ground on colliders and bodies), find only the ground.
    eng::GameObject* ball = lab.make("Ball", {0.5f, 3, 0.5f}, "Body");
    lab.add<eng::Rigidbody>(ball);
    lab.add<eng::SphereCollider>(ball);
    eng::GameObject* walker = lab.make("Walker", {-3, 0.3f, -0.6f}, "Body");
    lab.add<eng::Rigidbody>(walker)->setFreezeRotation(true);
    lab.add<eng::SphereCollider>(walker)->radius = 0.3f;
    for (int i = 0; i < 90; ++i) {
      if (i < 60) walker->transform().translate({0.1f, 0, 0});
      lab.steps(1);
    }
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(walker->transform().position().y, 0.3f, 0.02f);
    auto hit = eng::Physics::raycast({0.5f, 50, 0.5f}, {0, -1, 0}, 100, {}, eng::QueryTriggers::Collide);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject(), ball);
    EXPECT_EQ(eng::Physics::overlapSphere({-0.5f, 0.5f, 0.5f}, 0.3f, {}, eng::QueryTriggers::Collide).size(), 0u);
    // Back on, it is met again.
    crate->setActive(true);
    lab.steps(1);
    EXPECT_EQ(eng::Physics::overlapSphere({-0.5f, 0.5f, 0.5f}, 0.3f, {}, eng::QueryTriggers::Collide).size(), 1u);
    if (k != Trigger) {
      lab.steps(30);
      EXPECT_GT(glm::distance(ball->transform().position(), eng::vec3(0.5f, 0.5f, 0.5f)), 0.3f) << "pushed out of the crate";
    }
    for (eng::GameObject* g : {crate, ball, walker}) lab.sim().scene().destroy(g);
    lab.steps(1);
  }
}
