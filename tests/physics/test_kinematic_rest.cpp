// A kinematic body that stands still rests inside Bullet (no velocity pass, bounds or solver
// work for it) until code moves it: resting must not change what it does once it moves.
#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/physics/PhysicsLab.h"

namespace {

using eng::vec3;

TEST(KinematicRest, AKinematicBodyThatStoodStillStillCarriesAndPushesWhenItMoves) {
  test::PhysicsLab lab;
  lab.add<eng::BoxCollider>(lab.make("Ground", {0, -0.5f, 0}, "Ground"))->size = {40, 1, 40};
  // A kinematic platform with a ball asleep on it, and a crate in the way of where it goes.
  eng::GameObject* platform = lab.make("Platform", {0, 0.5f, 0}, "Body");
  lab.add<eng::Rigidbody>(platform)->isKinematic = true;
  lab.add<eng::BoxCollider>(platform)->size = {2, 1, 2};
  eng::GameObject* ball = lab.make("Ball", {0, 1.5f, 0}, "Body");
  lab.add<eng::Rigidbody>(ball);
  lab.add<eng::SphereCollider>(ball);
  eng::GameObject* crate = lab.make("Crate", {2.6f, 1.5f, 0}, "Body");
  auto* crateBody = lab.add<eng::Rigidbody>(crate);
  lab.add<eng::BoxCollider>(crate)->size = {1, 3, 1};
  // Long enough for the ball and the crate to fall asleep, and the platform to rest.
  lab.steps(250);
  EXPECT_TRUE(crateBody->isSleeping());
  EXPECT_NEAR(ball->transform().position().y, 1.5f, 0.02f);

  // Up it goes, 1 m over a second: the ball rides up on it instead of being left inside.
  for (int i = 0; i < 50; ++i) {
    platform->transform().translate({0, 0.02f, 0});
    lab.steps(1);
  }
  EXPECT_NEAR(ball->transform().position().y, 2.5f, 0.05f);
  // Still for a while, then sideways into the crate: it pushes it at its own speed.
  lab.steps(100);
  for (int i = 0; i < 60; ++i) {
    platform->transform().translate({0.05f, 0, 0});
    lab.steps(1);
  }
  EXPECT_GT(crate->transform().position().x, 4.4f) << "pushed out of the way";
  // And queries meet it where it now is.
  auto hit = eng::Physics::raycast({3, 5, 0.8f}, {0, -1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 2, 0.02f);
}

}  // namespace
