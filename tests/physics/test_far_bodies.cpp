// Bodies far from every PhysicsFocus leave the Bullet world and are moved simply: they fall
// onto the terrain and stand on it, follow its height when moved by code, slide to a stop,
// and hold their contacts and trigger overlaps. Near a focus again they are back where they
// are, as fast as they were going, and meet things again.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsFocus.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/TerrainCollider.h"
#include "tests/physics/PhysicsLab.h"

using eng::vec3;

namespace {

// 41 x 41 samples over 40 x 4 x 40 m from (-20, 1, -20): a low shelf at height 2 (x <= -5),
// a ramp rising 0.2 m a metre, a high shelf at 4 (x >= 5).
std::string shelves() {
  std::ostringstream s;
  s << R"({"columns": 41, "rows": 41, "heights": [)";
  for (int z = 0; z < 41; ++z) {
    for (int x = 0; x < 41; ++x) {
      const float h = x <= 15 ? 0.25f : x >= 25 ? 0.75f : 0.25f + 0.05f * float(x - 15);
      s << (x || z ? "," : "") << h;
    }
  }
  s << "]}";
  return s.str();
}

float groundAt(float x) { return x <= -5 ? 2 : x >= 5 ? 4 : 3 + 0.2f * x; }

struct Savanna : test::PhysicsLab {
  eng::GameObject* eye;
  eng::GameObject* zebra;
  eng::Rigidbody* body;
  test::TContactLog* log;

  explicit Savanna(vec3 at, bool simplify = true) {
    dir().write("terrain/shelves.json", shelves());
    loadScene("far", R"({ "objects": [
      { "name": "Ground", "layer": "Ground", "position": [-20, 1, -20],
        "components": [ { "type": "TerrainCollider", "terrain": "shelves", "size": [40, 4, 40] } ] } ] })");
    eye = make("Eye", {-15, 2, 0});
    add<eng::PhysicsFocus>(eye)->radius = 10;
    zebra = make("Zebra", at, "Body");
    body = addBody(zebra, simplify);
    log = add<test::TContactLog>(zebra);
  }
  eng::Rigidbody* addBody(eng::GameObject* go, bool simplify = true) {
    auto* rb = add<eng::Rigidbody>(go);
    rb->mass = 250;
    rb->setFreezeRotation(true);
    rb->simplifyFar = simplify;
    auto* capsule = add<eng::CapsuleCollider>(go);
    capsule->radius = 0.5f;
    capsule->height = 2;
    capsule->center = {0, 1, 0};
    return rb;
  }
  vec3 at() const { return zebra->transform().position(); }
  bool rayMeets() {
    const vec3 p = at();
    auto hit = eng::Physics::raycast(p + vec3(0, 5, 0), {0, -1, 0}, 10, sim().engine().layers().mask({"Body"}));
    return hit && hit->gameObject() == zebra;
  }
};

}  // namespace

TEST(FarBodies, AFarBodyFallsOntoTheTerrainAndFollowsItsHeightOutOfTheWorld) {
  Savanna s({10, 6, 0});  // 25 m from the focus, 2 m over the high shelf
  s.steps(1);
  EXPECT_TRUE(s.body->isSimplified());
  EXPECT_FALSE(s.rayMeets()) << "a far body is out of the world: queries do not see it";
  s.steps(60);
  EXPECT_NEAR(s.at().y, 4, 0.02f) << "it fell and stands on the high shelf";
  EXPECT_NEAR(s.body->velocity.y, 0, 1e-4f);

  // Moved by code as the animals walk: over the edge of the shelf it falls, down the ramp it
  // keeps to the ground.
  s.zebra->transform().setPosition({4, s.at().y, 0});
  s.steps(40);
  EXPECT_NEAR(s.at().y, groundAt(4), 0.02f);
  for (int i = 0; i < 200; ++i) {
    s.zebra->transform().translate(vec3(-0.03f, 0, 0));
    s.steps(1);
    ASSERT_NEAR(s.at().y, groundAt(s.at().x), 0.03f) << "at x " << s.at().x;
  }
  EXPECT_LT(s.at().x, -1.9f);
  EXPECT_TRUE(s.body->isSimplified());

  // Pushed, it slides and friction stops it.
  const float from = s.at().x;
  s.body->velocity = {2, 0, 0};
  s.steps(50);
  EXPECT_EQ(s.body->velocity, vec3(0));
  EXPECT_GT(s.at().x - from, 0.2f);
  EXPECT_LT(s.at().x - from, 0.6f);
  EXPECT_NEAR(s.at().y, groundAt(s.at().x), 0.03f);
}

TEST(FarBodies, BackNearItKeepsItsPlaceAndSpeedAndMeetsThingsAgain) {
  Savanna s({-8, 2.5f, 5});  // 8.6 m from the focus: falls onto the ground in the world
  s.steps(60);
  ASSERT_FALSE(s.body->isSimplified());
  const float rest = s.at().y;
  EXPECT_NEAR(rest, 2, 0.05f);

  s.eye->transform().setPosition({-15, 2, -15});  // 21 m away: beyond radius and margin
  s.steps(2);
  ASSERT_TRUE(s.body->isSimplified());
  s.steps(30);
  EXPECT_NEAR(s.at().y, rest, 0.02f) << "out of the world it stands where it stood";

  s.body->velocity = {0, 0, 3};
  s.eye->transform().setPosition({-15, 2, 5});  // 7 m: within the radius
  s.steps(1);
  ASSERT_FALSE(s.body->isSimplified());
  EXPECT_GT(s.body->velocity.z, 2.5f) << "it goes on as fast as it went";
  EXPECT_NEAR(s.at().y, rest, 0.05f) << "no jump as it comes back";
  EXPECT_TRUE(s.rayMeets());

  // A ball thrown at it hits it: it meets things again.
  s.log->lines.clear();
  eng::GameObject* ball = s.make("Ball", s.at() + vec3(0, 1, -4), "Body");
  auto* rb = s.add<eng::Rigidbody>(ball);
  rb->useGravity = false;
  rb->velocity = {0, 0, 20};
  s.add<eng::SphereCollider>(ball)->radius = 0.3f;
  s.steps(20);
  EXPECT_NE(std::find(s.log->lines.begin(), s.log->lines.end(), "hit Ball"), s.log->lines.end());
}

TEST(FarBodies, ItsOverlapsHoldWhileFarAndChangeOnlyBackNear) {
  Savanna s({-8, 2.2f, 0});
  eng::GameObject* zone = s.make("Pond", {-8, 3, 0}, "Zone");
  auto* sphere = s.add<eng::SphereCollider>(zone);
  sphere->isTrigger = true;
  sphere->radius = 2;
  auto* pond = s.add<test::TContactLog>(zone);
  s.steps(20);
  ASSERT_EQ(pond->lines, std::vector<std::string>{"enter Zebra"});
  const std::size_t hitsNear = s.log->lines.size();  // its landing on the ground, the pond

  s.eye->transform().setPosition({-8, 2, 30});
  s.steps(30);
  ASSERT_TRUE(s.body->isSimplified());
  s.zebra->transform().translate(vec3(-5, 0, 0));  // out of the pond while far
  s.steps(30);
  EXPECT_EQ(pond->lines, std::vector<std::string>{"enter Zebra"}) << "no exit, no enter while far";
  EXPECT_EQ(s.log->lines.size(), hitsNear) << "nor any new contact";

  s.eye->transform().setPosition({-15, 2, 2});
  s.steps(2);
  ASSERT_FALSE(s.body->isSimplified());
  EXPECT_EQ(pond->lines, (std::vector<std::string>{"enter Zebra", "exit Zebra"}));
  EXPECT_EQ(s.log->lines.size(), hitsNear + 1) << "left the pond; still on the same ground: no new hit";
}

TEST(FarBodies, OnlyBodiesThatAskAreSimplified) {
  Savanna s({10, 4.1f, 0}, false);
  s.steps(10);
  EXPECT_FALSE(s.body->isSimplified());
  EXPECT_TRUE(s.rayMeets());
  s.body->simplifyFar = true;
  s.steps(1);
  EXPECT_TRUE(s.body->isSimplified());
  s.eye->getComponent<eng::PhysicsFocus>()->setEnabled(false);
  s.steps(1);
  EXPECT_FALSE(s.body->isSimplified()) << "without a focus every body is simulated";
}

// Far animals out of view run on one frame in 16 (FarUpdate), their bodies too: such a
// body is stepped only on its due steps, making up the ones it skipped, and ends where one
// stepped every time does.
TEST(FarBodies, ABodyOnAReducedRateEndsWhereAFullRateOneDoes) {
  struct Case {
    const char* what;
    vec3 start;      // x and height; the two bodies stand 12 m apart along z (the ground is alike)
    vec3 velocity;   // given at the first step
    vec3 teleport;   // where code puts both after 23 steps (x and height; none when x is 0)
  };
  const Case kRateCases[] = {
      {"falls onto the high shelf", {10, 6, 0}, {0, 0, 0}, {0, 0, 0}},
      {"pushed, slides to a stop", {10, 4, 0}, {3, 0, 0}, {0, 0, 0}},
      {"pushed off the shelf down the ramp", {4, 4.3f, 0}, {-4, 0, 0}, {0, 0, 0}},
      {"standing, put over the ramp by code", {10, 4, 0}, {0, 0, 0}, {1.5f, 5, 0}},
      {"sliding, put into the high shelf by code", {10, 4, 0}, {3, 0, 0}, {8, 3.5f, 0}},
  };
  // FarUpdate's rate (16) and its rate before (8), at two phases each.
  struct Rate {
    int every;
    uint32_t phase;
  };
  const Rate kRates[] = {{8, 0}, {8, 5}, {16, 0}, {16, 11}};
  for (const Case& c : kRateCases) {
    for (const auto& [every, phase] : kRates) {
      SCOPED_TRACE(std::string(c.what) + ", 1 step in " + std::to_string(every) + ", phase " + std::to_string(phase));
      Savanna s({c.start.x, c.start.y, -6});
      eng::GameObject* slow = s.make("Slow", {c.start.x, c.start.y, 6}, "Body");
      eng::Rigidbody* slowBody = s.addBody(slow);
      slowBody->setUpdateRate(every, phase);
      s.steps(1);
      ASSERT_TRUE(s.body->isSimplified() && slowBody->isSimplified());
      s.body->velocity = slowBody->velocity = c.velocity;
      for (int i = 0; i < 90; ++i) {
        if (i == 23 && c.teleport.x != 0) {
          s.zebra->transform().setPosition({c.teleport.x, c.teleport.y, -6});
          slow->transform().setPosition({c.teleport.x, c.teleport.y, 6});
        }
        s.steps(1);
      }
      const vec3 full = s.at(), reduced = slow->transform().position();
      EXPECT_NEAR(reduced.x, full.x, 1e-3f);
      EXPECT_NEAR(reduced.y, full.y, 1e-3f);
      EXPECT_NEAR(reduced.y, groundAt(reduced.x), 0.03f) << "on the ground";
      EXPECT_EQ(slowBody->velocity, vec3(0)) << "at rest";
      EXPECT_TRUE(slowBody->isSimplified());
    }
  }
}

TEST(FarBodies, ABodyOnAReducedRateTakesAMoveWithinItsRateAndComesBackNearAtOnce) {
  Savanna s({10, 4, 0});
  s.body->setUpdateRate(8, 3);
  s.steps(20);
  ASSERT_TRUE(s.body->isSimplified());
  ASSERT_NEAR(s.at().y, 4, 0.02f);

  // Moved by code over the ramp, whichever step it is: the move is taken at the next step, and
  // it keeps to the ground there; its fields wait for its due step.
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE("move " + std::to_string(i));
    const float x = 2 - 0.1f * float(i);
    s.zebra->transform().setPosition({x, groundAt(x) + 0.1f, 0});
    s.steps(1);
    EXPECT_NEAR(s.at().y, groundAt(x), 0.02f);
  }
  s.body->velocity = {0, 0, 2};
  s.steps(24);
  EXPECT_NEAR(s.at().z, 2 * 2 / (2 * 0.6f * 9.81f), 0.03f) << "pushed, it slid as far as friction lets it";
  EXPECT_NEAR(s.at().y, groundAt(s.at().x), 0.03f);
  EXPECT_EQ(s.body->velocity, vec3(0));
  s.zebra->transform().setPosition({0, 3, 0});

  // On the reduced rate again, a focus that comes near brings it back into the world at the
  // next step, whichever step that is.
  s.body->setUpdateRate(8, 3);
  for (int wait = 0; wait < 8; ++wait) {
    SCOPED_TRACE("after " + std::to_string(wait) + " steps");
    s.eye->transform().setPosition({-15, 2, 0});
    s.steps(3);
    ASSERT_TRUE(s.body->isSimplified());
    s.steps(wait);
    s.eye->transform().setPosition({-3, 2, 0});
    s.steps(1);
    EXPECT_FALSE(s.body->isSimplified());
    EXPECT_TRUE(s.rayMeets());
  }
}
