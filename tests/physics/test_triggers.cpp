// Trigger volumes: enter and exit from overlap changes each step, in creation order, and
// a body that is switched off or destroyed inside leaves without an exit.
#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/physics/PhysicsLab.h"

using test::TContactLog;

namespace {

// A static sphere trigger of radius 2 at the origin.
struct ZoneLab : test::PhysicsLab {
  eng::GameObject* zone = make("Zone", {0, 0, 0}, "Zone");
  TContactLog* zoneLog = add<TContactLog>(zone);
  eng::SphereCollider* sphere = [&] {
    auto* s = add<eng::SphereCollider>(zone);
    s->isTrigger = true;
    s->radius = 2;
    return s;
  }();

  // A 1 m box body without gravity.
  eng::Rigidbody* body(const std::string& name, eng::vec3 at) {
    eng::GameObject* go = make(name, at, "Body");
    auto* rb = add<eng::Rigidbody>(go);
    rb->useGravity = false;
    add<eng::BoxCollider>(go);
    add<TContactLog>(go);
    return rb;
  }
};

// Moves its object by a fixed step in each fixedUpdate, as the player's movement does.
class TPusher : public eng::Component {
 public:
  eng::vec3 perStep{0, 0, 0};
  void fixedUpdate() override { transform().translate(perStep, eng::Space::World); }
};

}  // namespace

TEST(Triggers, ABodyPassingThroughEntersOnceAndExitsOnce) {
  enum class Drive { Velocity, TransformMoves, KinematicTransformMoves };
  for (Drive drive : {Drive::Velocity, Drive::TransformMoves, Drive::KinematicTransformMoves}) {
    SCOPED_TRACE(int(drive));
    ZoneLab lab;
    eng::Rigidbody* rb = lab.body("Walker", {-6, 0, 0});
    if (drive == Drive::Velocity) {
      rb->velocity = {5, 0, 0};
    } else {
      rb->isKinematic = drive == Drive::KinematicTransformMoves;
      lab.add<TPusher>(rb->gameObject())->perStep = {0.1f, 0, 0};
    }
    auto* walkerLog = rb->getComponent<TContactLog>();
    std::vector<int> insideAt;
    for (int i = 0; i < 150; ++i) {
      lab.steps(1);
      if (!lab.sphere->overlapping().empty()) insideAt.push_back(i);
    }
    EXPECT_EQ(lab.zoneLog->lines, (std::vector<std::string>{"enter Walker", "exit Walker"}));
    EXPECT_EQ(walkerLog->lines, (std::vector<std::string>{"enter Zone", "exit Zone"}));
    // Inside while the box (half extent 0.5) is within 2.5 m of the centre: 5 m of travel.
    ASSERT_FALSE(insideAt.empty());
    EXPECT_NEAR(float(insideAt.back() - insideAt.front() + 1) * 0.1f, 5.f, 0.25f);
    EXPECT_GT(rb->transform().position().x, 5.f) << "the walker went all the way";
  }
}

TEST(Triggers, LeavingInsideTheZoneSaysNoExit) {
  enum class Leave { SwitchObjectOff, DisableCollider, DestroyObject };
  for (Leave leave : {Leave::SwitchObjectOff, Leave::DisableCollider, Leave::DestroyObject}) {
    SCOPED_TRACE(int(leave));
    ZoneLab lab;
    eng::Rigidbody* rb = lab.body("Sitter", {0.5f, 0, 0});
    eng::GameObject* sitter = rb->gameObject();
    lab.steps(3);
    ASSERT_EQ(lab.zoneLog->lines, (std::vector<std::string>{"enter Sitter"}));
    if (leave == Leave::SwitchObjectOff) sitter->setActive(false);
    if (leave == Leave::DisableCollider) sitter->getComponent<eng::BoxCollider>()->setEnabled(false);
    if (leave == Leave::DestroyObject) {
      eng::destroy(sitter);
      lab.steps(1);  // destroying waits for the end of the frame
    }
    EXPECT_TRUE(lab.sphere->overlapping().empty()) << "gone from the overlap set at once";
    lab.steps(5);
    EXPECT_EQ(lab.zoneLog->lines, (std::vector<std::string>{"enter Sitter"}));
    if (leave == Leave::DestroyObject) continue;
    // Back on while still inside: a fresh enter.
    if (leave == Leave::SwitchObjectOff) sitter->setActive(true);
    if (leave == Leave::DisableCollider) sitter->getComponent<eng::BoxCollider>()->setEnabled(true);
    lab.steps(2);
    EXPECT_EQ(lab.zoneLog->lines, (std::vector<std::string>{"enter Sitter", "enter Sitter"}));
  }
}

TEST(Triggers, ASwitchedOffTriggerForgetsWhatWasInside) {
  ZoneLab lab;
  lab.body("Sitter", {0, 1, 0});
  lab.steps(2);
  lab.sphere->setEnabled(false);
  lab.steps(2);
  lab.sphere->setEnabled(true);
  lab.steps(2);
  EXPECT_EQ(lab.zoneLog->lines, (std::vector<std::string>{"enter Sitter", "enter Sitter"}));
}

TEST(Triggers, SameStepEntersComeInCreationOrderAndFollowTheRadius) {
  ZoneLab lab;
  // Made in this order, placed in the other: the order is creation, not position or address.
  lab.body("B", {0, 0, 4});
  lab.body("A", {0, 0, -4});
  lab.steps(2);
  EXPECT_TRUE(lab.zoneLog->lines.empty());
  lab.sphere->setRadius(4);  // a mission zone growing to its mission's radius
  lab.steps(1);
  EXPECT_EQ(lab.zoneLog->lines, (std::vector<std::string>{"enter B", "enter A"}));
  lab.sphere->radius = 1;  // written directly: the same
  lab.steps(1);
  EXPECT_EQ(lab.zoneLog->lines, (std::vector<std::string>{"enter B", "enter A", "exit B", "exit A"}));
}

TEST(Triggers, NothingHappensWhileTimeStands) {
  ZoneLab lab;
  eng::Rigidbody* rb = lab.body("Walker", {-6, 0, 0});
  rb->velocity = {5, 0, 0};
  eng::Time::setTimeScale(0);
  lab.steps(100);
  eng::Time::setTimeScale(1);
  EXPECT_EQ(rb->transform().position().x, -6.f);
  EXPECT_TRUE(lab.zoneLog->lines.empty());
}
