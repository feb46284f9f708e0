// Collision contacts: one enter per landing, with the contact points and the impulse, and
// the collision matrix deciding which layers meet.
#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "tests/physics/PhysicsLab.h"

using test::TContactLog;

namespace {

struct Drop : test::PhysicsLab {
  eng::GameObject* ground = make("Ground", {0, -0.5f, 0}, "Ground");
  TContactLog* groundLog = add<TContactLog>(ground);
  Drop() { add<eng::BoxCollider>(ground)->size = {20, 1, 20}; }

  // A 1 m box of `mass` kg starting 1 m above the ground at 10 m/s downwards, no gravity:
  // it lands at exactly 10 m/s.
  eng::Rigidbody* box(const std::string& layer, float mass) {
    eng::GameObject* go = make("Box", {0, 1.5f, 0}, layer);
    auto* rb = add<eng::Rigidbody>(go);
    rb->mass = mass;
    rb->useGravity = false;
    rb->velocity = {0, -10, 0};
    add<eng::BoxCollider>(go);
    add<TContactLog>(go);
    return rb;
  }
};

}  // namespace

TEST(Collisions, ALandingReportsOneEnterWithItsImpulseAndContacts) {
  Drop lab;
  eng::Rigidbody* rb = lab.box("Body", 2);
  auto* log = rb->getComponent<TContactLog>();
  lab.steps(60);
  ASSERT_EQ(log->lines, (std::vector<std::string>{"hit Ground"})) << "resting on the ground is not a new contact";
  ASSERT_EQ(lab.groundLog->lines, (std::vector<std::string>{"hit Box"}));
  const eng::Collision& c = log->hits[0];
  // Stopping 2 kg at 10 m/s takes 20 N·s, upwards on the box and downwards on the ground.
  EXPECT_NEAR(c.impulse.y, 20, 2);
  EXPECT_NEAR(c.impulse.x, 0, 0.1);
  EXPECT_NEAR(lab.groundLog->hits[0].impulse.y, -c.impulse.y, 1e-4);
  EXPECT_EQ(c.rigidbody, nullptr) << "the ground is static";
  EXPECT_EQ(lab.groundLog->hits[0].rigidbody, rb);
  ASSERT_GE(c.contactCount, 1);
  for (const eng::ContactPoint& p : c.contacts()) {
    EXPECT_NEAR(p.normal.y, 1, 1e-3);
    EXPECT_NEAR(p.point.y, 0, 0.25);
    EXPECT_LE(std::abs(p.point.x), 0.51f);
  }
  EXPECT_NEAR(rb->transform().position().y, 0.5f, 0.02);
  EXPECT_NEAR(rb->velocity.y, 0, 0.01);
}

TEST(Collisions, ABounceAfterLeavingIsANewContact) {
  Drop lab;
  eng::Rigidbody* rb = lab.box("Body", 1);
  rb->useGravity = true;
  lab.steps(30);
  rb->setVelocity({0, 6, 0});  // a jump
  lab.steps(80);
  EXPECT_EQ(rb->getComponent<TContactLog>()->lines, (std::vector<std::string>{"hit Ground", "hit Ground"}));
}

TEST(Collisions, TheMatrixDecidesWhichLayersMeet) {
  struct Case {
    const char* layer;
    bool lands;
  };
  for (const Case c : {Case{"Body", true}, Case{"Ghost", false}}) {
    SCOPED_TRACE(c.layer);
    Drop lab;
    eng::Rigidbody* rb = lab.box(c.layer, 1);
    lab.steps(30);
    EXPECT_EQ(rb->getComponent<TContactLog>()->lines.size(), c.lands ? 1u : 0u);
    EXPECT_EQ(rb->transform().position().y > 0, c.lands);
  }
}
