// Cached world transforms: after any change anywhere in a hierarchy, every world value read
// is bit for bit what a fresh walk of the local values gives, however warm the caches were.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Clone.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "tests/support/TestKinds.h"

using eng::GameObject;
using eng::quat;
using eng::vec3;
using eng::vec4;

namespace {

// The world values straight from the local ones, with no cache.
glm::mat4 freshMatrix(const GameObject* g) {
  const eng::Transform& t = g->transform();
  const glm::mat4 local = glm::translate(glm::mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                          glm::scale(glm::mat4(1), t.localScale());
  return g->parent() ? freshMatrix(g->parent()) * local : local;
}
vec3 freshPosition(const GameObject* g) {
  const vec3 p = g->transform().localPosition();
  return g->parent() ? vec3(freshMatrix(g->parent()) * vec4(p, 1)) : p;
}
quat freshRotation(const GameObject* g) {
  const quat q = g->transform().localRotation();
  return g->parent() ? freshRotation(g->parent()) * q : q;
}
vec3 freshScale(const GameObject* g) {
  const vec3 s = g->transform().localScale();
  return g->parent() ? freshScale(g->parent()) * s : s;
}

// Every world getter of `g` against the fresh values, exactly.
void expectFresh(const GameObject* g) {
  SCOPED_TRACE(g->path());
  const eng::Transform& t = g->transform();
  EXPECT_EQ(t.position(), freshPosition(g));
  EXPECT_EQ(t.rotation(), freshRotation(g));
  EXPECT_EQ(t.lossyScale(), freshScale(g));
  EXPECT_EQ(t.localToWorld(), freshMatrix(g));
  EXPECT_EQ(t.worldToLocal(), glm::inverse(freshMatrix(g)));
  const vec3 p(0.5f, -2, 3);
  EXPECT_EQ(t.transformPoint(p), vec3(freshMatrix(g) * vec4(p, 1)));
  EXPECT_EQ(t.inverseTransformPoint(p), vec3(glm::inverse(freshMatrix(g)) * vec4(p, 1)));
  EXPECT_EQ(t.forward(), freshRotation(g) * vec3(0, 0, 1));
}

void visitAll(eng::Scene& s, const std::function<void(GameObject*)>& f) {
  for (const auto& r : s.roots()) r->visit([&](GameObject* g) { f(g); });
}
void readAll(eng::Scene& s) {
  visitAll(s, [](GameObject* g) { (void)g->transform().localToWorld(), (void)g->transform().worldToLocal(); });
}
void expectAllFresh(eng::Scene& s) { visitAll(s, expectFresh); }

// A chain A/B/C/D with a sibling E of B, posed so that every level matters (turned, moved,
// unevenly scaled), every cache warm.
struct Chain {
  eng::Simulation sim{test::options()};
  GameObject *a, *b, *c, *d, *e;
  Chain() {
    eng::Scene& s = sim.scene();
    a = s.createObject("A");
    b = s.createObject("B", a);
    c = s.createObject("C", b);
    d = s.createObject("D", c);
    e = s.createObject("E", a);
    a->transform().setLocalPosition({1, 2, 3});
    a->transform().setLocalEulerAngles({0, 30, 0});
    a->transform().setLocalScale({2, 1, 0.5f});
    b->transform().setLocalPosition({0, 1, 0});
    b->transform().setLocalEulerAngles({10, 0, 20});
    c->transform().setLocalPosition({-1, 0, 2});
    c->transform().setLocalScale({1, 3, 1});
    d->transform().setLocalPosition({0.25f, 0.5f, 1});
    d->transform().setLocalEulerAngles({0, -45, 5});
    e->transform().setLocalPosition({4, 0, 0});
    readAll(s);
  }
};

}  // namespace

TEST(TransformCache, EveryChangeIsSeenBelowIt) {
  struct Case {
    const char* name;
    std::function<void(Chain&)> change;
  };
  const quat turn = eng::Transform::fromEuler({5, 60, -10});
  const Case cases[] = {
      {"root moved", [](Chain& k) { k.a->transform().setLocalPosition({9, 9, 9}); }},
      {"root turned", [&](Chain& k) { k.a->transform().setLocalRotation(turn); }},
      {"root scaled", [](Chain& k) { k.a->transform().setLocalScale({1, 4, 2}); }},
      {"middle set in world space", [&](Chain& k) {
         k.b->transform().setPosition({-3, 1, 7});
         k.b->transform().setRotation(turn);
       }},
      {"middle by euler", [](Chain& k) { k.c->transform().setEulerAngles({0, 90, 0}); }},
      {"middle translated and rotated", [](Chain& k) {
         k.c->transform().translate({0, 0, 2});
         k.c->transform().rotate({0, 15, 0}, eng::Space::World);
         k.c->transform().rotate({15, 0, 0});
       }},
      {"middle turned about a point", [](Chain& k) { k.b->transform().rotateAround({0, 0, 0}, {0, 1, 0}, 33); }},
      {"middle looks at a point", [](Chain& k) { k.c->transform().lookAt({10, 0, 10}); }},
      {"leaf faces a direction", [](Chain& k) { k.d->transform().setForward({1, 1, 0}); }},
      {"two levels changed at once", [](Chain& k) {
         k.d->transform().setLocalPosition({1, 1, 1});
         k.a->transform().setLocalEulerAngles({0, 0, 90});
       }},
      {"change, read, change again", [](Chain& k) {
         k.b->transform().setLocalPosition({0, 5, 0});
         (void)k.d->transform().position();
         k.b->transform().setLocalPosition({0, 6, 0});
       }},
      {"reparent keeping the world pose", [](Chain& k) { k.c->setParent(k.e); }},
      {"reparent keeping the local pose", [](Chain& k) { k.c->setParent(k.e, false); }},
      {"reparent to the roots", [](Chain& k) { k.c->setParent(nullptr); }},
      {"reparent under a fresh object", [](Chain& k) {
         GameObject* f = k.sim.scene().createObject("F");
         f->transform().setLocalPosition({0, -4, 0});
         k.b->setParent(f, false);
       }},
      {"sibling order changed", [](Chain& k) { k.e->setSiblingIndex(0); }},
      {"parent destroyed after its child moved out", [](Chain& k) {
         k.d->setParent(k.a, false);
         k.sim.scene().destroy(k.c);
         k.sim.scene().flushDestroyed();
         k.sim.scene().createObject("G", k.b)->transform().setLocalPosition({1, 0, 0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chain k;
    c.change(k);
    expectAllFresh(k.sim.scene());
  }
}

TEST(TransformCache, ReparentingKeepsWorldPoseThroughWarmCaches) {
  Chain k;
  const vec3 pos = k.d->transform().position();
  const quat rot = k.d->transform().rotation();
  k.d->setParent(k.e);
  EXPECT_LT(glm::length(k.d->transform().position() - pos), 1e-4f);
  EXPECT_GT(glm::dot(k.d->transform().rotation(), rot), 1 - 1e-5f);
  // Moving the old parent no longer moves it; moving the new one does.
  const vec3 before = k.d->transform().position();
  k.c->transform().setLocalPosition({50, 0, 0});
  EXPECT_EQ(k.d->transform().position(), before);
  k.e->transform().setLocalPosition({50, 0, 0});
  EXPECT_NE(k.d->transform().position(), before);
  expectAllFresh(k.sim.scene());
}

TEST(TransformCache, DetachedAndCopiedTreesTakeTheirNewParents) {
  Chain k;
  eng::Scene& s = k.sim.scene();
  // A tree built outside the scene and read there with its root as the top, then adopted
  // under a posed parent: the warm caches of the detached tree must not survive.
  auto loose = eng::cloneTree(*k.b);
  loose->transform().setLocalPosition({1, 0, 0});
  ASSERT_NE(loose->child(0), nullptr);
  ASSERT_NE(loose->child(0)->child(0), nullptr);
  const vec3 detached = loose->child(0)->child(0)->transform().position();
  s.adopt(std::move(loose), k.d);
  EXPECT_NE(k.d->child(0)->child(0)->child(0)->transform().position(), detached);
  expectAllFresh(s);
  // Copies, under a parent and at a pose.
  GameObject* copy = s.instantiate(*k.b, k.e);
  GameObject* placed = s.instantiate(*k.b, vec3(3, 2, 1), eng::Transform::fromEuler({0, 45, 0}), k.d);
  expectAllFresh(s);
  EXPECT_LT(glm::length(placed->transform().position() - vec3(3, 2, 1)), 1e-4f);
  k.a->transform().setLocalPosition({-2, 0, 0});
  expectAllFresh(s);
  EXPECT_NE(copy->child(0), nullptr);
}

TEST(TransformCache, LoadedSceneObjectsFollowTheirParents) {
  eng::Simulation sim(test::options());
  ASSERT_TRUE(sim.load("order"));
  readAll(sim.scene());
  for (const auto& r : sim.scene().roots()) r->transform().setLocalPosition(r->transform().localPosition() + vec3(1, 2, 3));
  expectAllFresh(sim.scene());
}

// A long run of random edits over a deep, wide tree, each followed by checking every object.
TEST(TransformCache, RandomEditsOfADeepTree) {
  eng::Simulation sim(test::options());
  eng::Scene& s = sim.scene();
  std::mt19937 rng(7);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto any = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  std::vector<GameObject*> all;
  all.push_back(s.createObject("R0"));
  for (int i = 1; i < 40; ++i) {
    // Half of them at the end of the list: a chain a dozen or more levels deep.
    GameObject* parent = i % 2 ? all.back() : all[any(all.size())];
    all.push_back(s.createObject("N" + std::to_string(i), parent));
  }
  for (int step = 0; step < 600; ++step) {
    GameObject* g = all[any(all.size())];
    eng::Transform& t = g->transform();
    switch (any(9)) {
      case 0: t.setLocalPosition({uniform(-5, 5), uniform(-5, 5), uniform(-5, 5)}); break;
      case 1: t.setLocalEulerAngles({uniform(0, 360), uniform(0, 360), uniform(0, 360)}); break;
      case 2: t.setLocalScale({uniform(0.5f, 2), uniform(0.5f, 2), uniform(0.5f, 2)}); break;
      case 3: t.setPosition({uniform(-5, 5), uniform(-5, 5), uniform(-5, 5)}); break;
      case 4: t.setRotation(eng::Transform::fromEuler({uniform(0, 360), uniform(0, 360), 0})); break;
      case 5: {
        GameObject* to = all[any(all.size())];
        if (to != g && !to->isChildOf(g)) g->setParent(to, any(2) == 0);
        break;
      }
      case 6: g->setParent(nullptr, any(2) == 0); break;
      case 7: t.translate({uniform(-1, 1), 0, uniform(-1, 1)}); break;
      default: (void)all[any(all.size())]->transform().position(); break;  // warm one
    }
    // Check a few at random every step and everything now and then: a read warms caches,
    // so checking everything each step would hide stale ones behind fresh reads.
    for (int i = 0; i < 3; ++i) expectFresh(all[any(all.size())]);
    if (step % 50 == 49) expectAllFresh(s);
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "at step " << step;
      return;
    }
  }
}

TEST(TransformCache, WorldVersionChangesExactlyWhenTheChainDoes) {
  Chain k;
  auto version = [](GameObject* g) { return g->transform().worldVersion(); };
  const uint64_t d0 = version(k.d), e0 = version(k.e), b0 = version(k.b);
  EXPECT_NE(d0, 0u);
  // Reads and unrelated changes leave it.
  (void)k.d->transform().localToWorld();
  k.e->transform().setLocalPosition({7, 7, 7});
  EXPECT_EQ(version(k.d), d0);
  EXPECT_EQ(version(k.b), b0);
  EXPECT_NE(version(k.e), e0);
  // A change anywhere above moves it, once per change.
  k.a->transform().setLocalScale({3, 3, 3});
  const uint64_t d1 = version(k.d);
  EXPECT_NE(d1, d0);
  EXPECT_EQ(version(k.d), d1);
  k.d->transform().setLocalRotation(eng::Transform::fromEuler({0, 10, 0}));
  EXPECT_NE(version(k.d), d1);
  // So does a new parent, even one with the same pose as the old.
  const uint64_t d2 = version(k.d);
  k.d->setParent(k.b, false);
  EXPECT_NE(version(k.d), d2);
  // And destroying an ancestor's sibling does not.
  const uint64_t d3 = version(k.d);
  k.sim.scene().destroy(k.e);
  k.sim.scene().flushDestroyed();
  EXPECT_EQ(version(k.d), d3);
}
