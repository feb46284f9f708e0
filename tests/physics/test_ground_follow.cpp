// Dynamic bodies moved by code walk on the ground: up a bank and down it in step with the
// surface, never dug in (the solver juddered a long body back out of a bank every few
// frames), while a wall is not climbed, a jump is not pulled down and a body made on a slope
// starts on it.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "engine/core/Describe.h"
#include "engine/core/Time.h"
#include "engine/core/Log.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsFocus.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/TerrainCollider.h"
#include "tests/physics/PhysicsLab.h"

namespace {

// Moves its object straight along +X each physics step, as the game's walks do.
class TGroundWalker : public eng::Component {
 public:
  float speed = 0;
  void fixedUpdate() override { transform().translate({speed * eng::Time::deltaTime(), 0, 0}, eng::Space::World); }
};

}  // namespace

TIDEMAW_COMPONENT(TGroundWalker) { d.field("speed", &TGroundWalker::speed); }

namespace {

// 81 x 9 samples over 40 x 10 x 4 m: flat at 1 m, a 22° bank up to 3 m from x = 10 to 15, flat
// again; on it at x = 30 a wall (a box) 2 m high.
std::string bank() {
  std::ostringstream s;
  s << R"({"columns": 81, "rows": 9, "heights": [)";
  for (int z = 0; z < 9; ++z) {
    for (int c = 0; c < 81; ++c) {
      const float x = float(c) * 0.5f;
      const float h = x <= 10 ? 0.1f : x < 15 ? 0.1f + 0.04f * (x - 10) : 0.3f;
      s << (c || z ? "," : "") << h;
    }
  }
  s << "]}";
  return s.str();
}

struct Walker {
  eng::GameObject* go;
  eng::Rigidbody* rb;
  TGroundWalker* walk;
};

// The player's shape: a level capsule 3.4 m long, rotation frozen, along the walk.
Walker make(test::PhysicsLab& lab, eng::vec3 at) {
  eng::GameObject* go = lab.make("Croc", at, "Body");
  go->transform().setEulerAngles({0, 90, 0});
  auto* rb = lab.add<eng::Rigidbody>(go);
  rb->mass = 400;
  rb->setFreezeRotation(true);
  auto* cap = lab.add<eng::CapsuleCollider>(go);
  cap->radius = 0.3f;
  cap->height = 3.4f;
  cap->direction = eng::CapsuleAxis::Z;
  cap->center = {0, 0.3f, 0};
  return {go, rb, lab.add<TGroundWalker>(go)};
}

// The lowest of the capsule's ends and middle against the ground straight under them.
float gap(const Walker& w, const eng::TerrainCollider& ground) {
  float g = 1e9f;
  for (float s : {-1.4f, -0.7f, 0.f, 0.7f, 1.4f}) {
    const eng::vec3 p = w.go->transform().transformPoint({0, 0, s});
    g = std::min(g, p.y - ground.heightAt(p));
  }
  return g;
}

// The bank in a lab of its own.
struct Bank {
  test::PhysicsLab lab;
  eng::TerrainCollider* ground = nullptr;
  Bank() {
    lab.dir().write("terrain/bank.json", bank());
    lab.loadScene("bank", R"({ "objects": [
        { "name": "Ground", "layer": "Ground",
          "components": [ { "type": "TerrainCollider", "terrain": "bank", "size": [40, 10, 4] } ] },
        { "name": "Wall", "position": [30.5, 4, 2], "components": [ { "type": "BoxCollider", "size": [1, 2, 4] } ] } ] })");
    ground = lab.sim().component<eng::TerrainCollider>("Ground");
  }
};

TEST(GroundFollow, UpAndDownABankInStepWithTheSurface) {
  struct Case {
    const char* name;
    float from, speed;  // m, m/s along X
  };
  // At a dash (13.2 m/s) and a walk (6 m/s), up the bank, and back down it.
  const Case cases[] = {{"dash up", 3, 13.2f}, {"walk up", 3, 6}, {"walk down", 26, -6}, {"dash down", 26, -13.2f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bank b;
    ASSERT_NE(b.ground, nullptr);
    test::PhysicsLab& lab = b.lab;
    const eng::TerrainCollider* ground = b.ground;
    Walker w = make(lab, {c.from, c.speed > 0 ? 1.02f : 3.02f, 2});
    lab.steps(20);  // settled on the flat
    w.walk->speed = c.speed;
    float lowest = 1e9f, highest = -1e9f, worstJolt = 0, lastRise = 0;
    eng::vec3 last = w.go->transform().position();
    // 18 m: from one flat over the whole bank onto the other.
    for (int i = 0; i < int(18 / std::fabs(c.speed) / 0.02f); ++i) {
      lab.steps(1);
      // What a frame draws: after the walk's move in the step.
      const eng::vec3 p = w.go->transform().position();
      lowest = std::min(lowest, gap(w, *ground));
      highest = std::max(highest, gap(w, *ground));
      const float rise = p.y - last.y;
      if (i > 1) worstJolt = std::max(worstJolt, std::fabs(rise - lastRise));
      lastRise = rise;
      last = p;
    }
    EXPECT_GT(lowest, -0.02f) << "dug into the bank";
    EXPECT_NEAR(w.go->transform().position().y, c.speed > 0 ? 3.f : 1.f, 0.03f) << "ends on the far flat";
    // The bank's foot and top bend the rise once each (0.4 x the run of a step).
    EXPECT_LT(worstJolt, 0.45f * std::fabs(c.speed) * 0.02f + 0.02f);
    // Down the bank too it keeps to the ground instead of hopping down it.
    EXPECT_LT(highest, 0.03f) << "left the ground";
  }
}

TEST(GroundFollow, AWallIsNotClimbedAndAJumpIsNotPulledDown) {
  Bank b;
  ASSERT_NE(b.ground, nullptr);
  test::PhysicsLab& lab = b.lab;
  Walker w = make(lab, {26, 3.02f, 2});
  lab.steps(20);
  w.walk->speed = 6;
  lab.steps(150);  // 18 m of walking: it would be far beyond the wall at x = 30
  EXPECT_LT(w.go->transform().position().y, 3.5f) << "climbed the wall";
  EXPECT_LT(w.go->transform().position().x, 30.f) << "went through it";

  w.walk->speed = 0;
  w.go->transform().setPosition({20, 3.02f, 2});
  lab.steps(20);
  w.walk->speed = 6;
  w.rb->velocity = {0, 4, 0};
  float top = 0;
  for (int i = 0; i < 30; ++i) {
    lab.steps(1);
    top = std::max(top, w.go->transform().position().y);
  }
  EXPECT_GT(top, 3.6f) << "the jump was held on the ground";
}

TEST(GroundFollow, ABodyMadeOnASlopeStartsOnIt) {
  Bank b;
  ASSERT_NE(b.ground, nullptr);
  // Its middle on the bank, its uphill end 0.7 m into it.
  Walker w = make(b.lab, {12.5f, 2.0f, 2});
  b.lab.steps(1);
  EXPECT_GT(gap(w, *b.ground), -0.02f);
  EXPECT_LT(gap(w, *b.ground), 0.05f);
}

// Far from every focus a body stands on the terrain by its origin; brought back near, a long
// one facing up the bank had its uphill end in the ground (the soak met a snake lifted by the
// net).
TEST(GroundFollow, ABodyBroughtBackFromFarOnASlopeComesBackOnIt) {
  Bank b;
  ASSERT_NE(b.ground, nullptr);
  eng::GameObject* eye = b.lab.make("Eye", {-40, 2, 2});
  b.lab.add<eng::PhysicsFocus>(eye)->radius = 10;
  Walker w = make(b.lab, {12.5f, 2.5f, 2});
  w.rb->simplifyFar = true;
  b.lab.steps(60);
  ASSERT_TRUE(w.rb->isSimplified());
  std::vector<std::string> lines;
  eng::log::Sink old = eng::log::setSink([&](eng::LogLevel, std::string_view l) { lines.emplace_back(l); });
  eye->transform().setPosition({8, 2, 2});
  b.lab.steps(1);
  const float back = gap(w, *b.ground);
  b.lab.steps(30);
  eng::log::setSink(old);
  EXPECT_FALSE(w.rb->isSimplified());
  EXPECT_GT(back, -0.02f) << "came back dug into the bank";
  EXPECT_GT(gap(w, *b.ground), -0.02f);
  EXPECT_TRUE(lines.empty()) << lines.front();
}

}  // namespace
