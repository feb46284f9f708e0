// Transforms under parents: world and local values, axes, look-at and moves in own axes.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "tests/support/TestKinds.h"

using eng::quat;
using eng::vec3;

namespace {
// The tolerance is absolute and per component, since turns by 90 degrees leave tiny remainders in
// floats where the tables say 0.
void expectNear(vec3 a, vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}
}  // namespace

TEST(Transform, WorldFromParentTable) {
  // A world value is the local one scaled, then turned, then moved. In the last row (0, 0, 1)
  // scales to (0, 0, 2), yaw 180 makes it (0, 0, -2), and the parent's position gives (1, 0, -2).
  struct Case {
    const char* name;
    vec3 parentPos, parentEuler, parentScale, childLocal, childWorld;
  };
  const Case cases[] = {
      {"identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {1, 2, 3}},
      {"moved parent", {10, 0, -5}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {11, 0, -5}},
      {"yaw 90: forward turns to the right", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {0, 0, 1}, {1, 0, 0}},
      {"pitch 90: forward turns down", {0, 0, 0}, {90, 0, 0}, {1, 1, 1}, {0, 0, 1}, {0, -1, 0}},
      {"scaled parent", {0, 1, 0}, {0, 0, 0}, {2, 3, 4}, {1, 1, 1}, {2, 4, 4}},
      {"all at once", {1, 0, 0}, {0, 180, 0}, {2, 2, 2}, {0, 0, 1}, {1, 0, -2}},
  };
  eng::Simulation sim(test::options());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one scene, so objects named P and C pile up; the test keeps to the returned
    // pointers instead of looking them up by name.
    eng::GameObject* p = sim.scene().createObject("P");
    eng::GameObject* ch = sim.scene().createObject("C", p);
    p->transform().setPosition(c.parentPos);
    p->transform().setEulerAngles(c.parentEuler);
    p->transform().setLocalScale(c.parentScale);
    ch->transform().setLocalPosition(c.childLocal);
    expectNear(ch->transform().position(), c.childWorld);
    // Setting the world position back gives the same local one.
    ch->transform().setPosition(c.childWorld);
    expectNear(ch->transform().localPosition(), c.childLocal);
    // The parent's inverse undoes the steps in reverse. For the scaled row (2, 4, 4) less (0, 1,
    // 0) is (2, 3, 4), divided by the scale (1, 1, 1).
    expectNear(p->transform().inverseTransformPoint(c.childWorld), c.childLocal);
  }
}

TEST(Transform, AxesLookAtAndOwnAxisMoves) {
  eng::Simulation sim(test::options());
  eng::Transform& t = sim.scene().createObject("T")->transform();
  t.setEulerAngles({0, 90, 0});
  expectNear(t.forward(), {1, 0, 0});
  expectNear(t.right(), {0, 0, -1});
  expectNear(t.up(), {0, 1, 0});
  t.translate({0, 0, 2});  // own axes
  expectNear(t.position(), {2, 0, 0});
  t.translate({0, 0, 2}, eng::Space::World);
  expectNear(t.position(), {2, 0, 2});
  t.lookAt({2, 0, -8});
  expectNear(t.forward(), {0, 0, -1});
  expectNear(t.up(), {0, 1, 0});
  // The direction is now parallel to the usual up vector, whose cross product with it is zero, so
  // a plain basis would have no right axis to normalize.
  t.lookAt({2, 10, 2});  // straight up: still a valid rotation
  expectNear(t.forward(), {0, 1, 0});
  EXPECT_NEAR(glm::length(t.rotation()), 1, 1e-5f);
}

TEST(Transform, EulerRoundTripAndReparentKeepsWorldPose) {
  // The comparison is per angle, so 270 and 350 must come back as such and not as -90 and -10,
  // though those are the same turns.
  for (vec3 e : {vec3(10, 20, 30), vec3(0, 270, 0), vec3(350, 45, 5)}) {
    expectNear(eng::Transform::toEuler(eng::Transform::fromEuler(e)), e);
  }
  eng::Simulation sim(test::options());
  eng::GameObject* a = sim.scene().createObject("A");
  eng::GameObject* b = sim.scene().createObject("B");
  a->transform().setPosition({5, 0, 0});
  a->transform().setEulerAngles({0, 90, 0});
  b->transform().setPosition({1, 2, 3});
  // By default the world pose is kept, so the local position becomes (-3, 2, -4) under the moved
  // and turned parent.
  b->setParent(a);
  expectNear(b->transform().position(), {1, 2, 3});
  EXPECT_EQ(b->path(), "A/B");
  // With false the local pose is kept instead, so b jumps to that local position in the world.
  b->setParent(nullptr, false);
  expectNear(b->transform().position(), b->transform().localPosition());
  EXPECT_EQ(sim.scene().findByPath("B"), b);
  // A cycle is refused.
  test::LogCapture quiet;
  // This move is legal because b is a root by now; the next one would close the loop.
  a->setParent(b);
  b->setParent(a);
  a->setParent(b);
  EXPECT_FALSE(a->isChildOf(a));
}

TEST(Objects, FindByNamePathTagAndComponentsInHierarchyOrder) {
  eng::Simulation sim(test::options());
  ASSERT_TRUE(sim.load("order"));
  auto& s = sim.scene();
  EXPECT_EQ(s.find("C"), s.findByPath("A/C"));
  EXPECT_EQ(s.find("A/B"), s.findByPath("A/B"));
  s.findByPath("A/B")->setTag("neutral");
  s.findByPath("D")->setTag("neutral");
  EXPECT_EQ(s.findAllWithTag("neutral"), (std::vector<eng::GameObject*>{s.findByPath("A/B"), s.findByPath("D")}));
  s.findByPath("A/B")->setActive(false);
  EXPECT_EQ(s.find("B"), nullptr) << "find skips inactive objects";
  EXPECT_NE(s.findByPath("A/B"), nullptr) << "paths reach inactive ones";
  EXPECT_EQ(s.findWithTag("neutral"), s.findByPath("D"));
  eng::GameObject* a = s.findByPath("A");
  // B is inactive, which takes one of the three probes out of the default search.
  EXPECT_EQ(a->getComponentsInChildren<test::TProbe>().size(), 2u);
  EXPECT_EQ(a->getComponentsInChildren<test::TProbe>(true).size(), 3u);
  // The search upwards starts at the object itself, so C's own probe wins over one on A.
  EXPECT_EQ(s.findByPath("A/C")->getComponentInParent<test::TProbe>(), s.findByPath("A/C")->getComponent<test::TProbe>());
  s.findByPath("A/C")->setSiblingIndex(0);
  EXPECT_EQ(a->child(0)->name(), "C");
  EXPECT_EQ(a->findChild("B/../C"), s.findByPath("A/C"));
}
