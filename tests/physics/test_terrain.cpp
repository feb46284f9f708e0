// Heightfield terrain: bodies come to rest on its surface, and its height query agrees with
// what a ray meets.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"

#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/TerrainCollider.h"
#include "tests/physics/PhysicsLab.h"

namespace {

// 41 x 41 samples over 40 x 4 x 40 m: a low shelf (0.25), a ramp, a high shelf (0.75).
// Nothing is at height 0, so a heightfield placed without its mid-height offset would put
// every resting body 2 m off.
std::string terrainShelves() {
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

constexpr const char* kScene = R"({ "objects": [
  { "name": "Ground", "layer": "Ground", "position": [-20, 1, -20],
    "components": [ { "type": "TerrainCollider", "terrain": "shelves", "size": [40, 4, 40] } ] } ] })";

}  // namespace

TEST(Terrain, DroppedCapsulesComeToRestOnTheSurface) {
  test::PhysicsLab lab;
  lab.dir().write("terrain/shelves.json", terrainShelves());
  lab.loadScene("terrain", kScene);
  auto* ground = lab.sim().component<eng::TerrainCollider>("Ground");
  ASSERT_NE(ground, nullptr);

  struct Case {
    const char* name;
    float x, z;
    float expectedGround;
    float slope;  // rise over run under the capsule
  };
  const Case cases[] = {
      {"low shelf", -13, 0, 2, 0},
      {"high shelf", 13, 6, 4, 0},
      {"ramp", 0, -8, 3, 0.2f},
  };
  std::vector<eng::Rigidbody*> bodies;
  for (const Case& c : cases) {
    eng::GameObject* go = lab.make(c.name, {c.x, 10, c.z}, "Body");
    auto* rb = lab.add<eng::Rigidbody>(go);
    rb->setFreezeRotation(true);
    lab.add<eng::CapsuleCollider>(go);  // radius 0.5, height 2
    bodies.push_back(rb);
  }
  lab.steps(200);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const eng::vec3 p = bodies[i]->transform().position();
    EXPECT_NEAR(ground->heightAt(p), c.expectedGround, 0.1f * c.slope + 1e-4);
    // On a slope the round end touches uphill of the centre line, a little higher up.
    const float lift = 0.5f * (std::sqrt(1 + c.slope * c.slope) - 1);
    EXPECT_NEAR(p.y - 1, ground->heightAt(p) + lift, 0.03);
    EXPECT_LT(glm::length(bodies[i]->velocity), 0.05f);
    EXPECT_NEAR(p.x, c.x, 0.1) << "stays where it landed";
  }
}

TEST(Terrain, HeightQueryMatchesTheCollisionSurface) {
  // Uneven samples from a fixed pattern: every cell's two triangles lean differently.
  test::PhysicsLab lab;
  std::ostringstream s;
  s << R"({"columns": 9, "rows": 7, "heights": [)";
  for (int i = 0; i < 63; ++i) s << (i ? "," : "") << float((i * 37) % 11) / 10.f;
  s << "]}";
  lab.dir().write("terrain/bumps.json", s.str());
  lab.loadScene("bumps", R"({ "objects": [ { "name": "Ground", "position": [3, -2, 5], "rotation": [0, 30, 0],
      "components": [ { "type": "TerrainCollider", "terrain": "bumps", "size": [16, 5, 12] } ] } ] })");
  auto* ground = lab.sim().component<eng::TerrainCollider>("Ground");
  ASSERT_NE(ground, nullptr);
  int hits = 0;
  for (int i = 0; i < 50; ++i) {
    // Points spread over the terrain's footprint in its own frame.
    const eng::vec3 local(0.3f + 15.4f * float((i * 7) % 50) / 50.f, 0, 0.3f + 11.4f * float((i * 13) % 50) / 50.f);
    const eng::vec3 world = ground->transform().transformPoint(local);
    auto hit = eng::Physics::raycast(world + eng::vec3(0, 20, 0), {0, -1, 0}, 40);
    ASSERT_TRUE(hit) << "point " << i;
    EXPECT_NEAR(hit->point.y, ground->heightAt(world), 1e-3) << "point " << i;
    EXPECT_EQ(hit->collider, ground);
    ++hits;
  }
  EXPECT_EQ(hits, 50);
}

TEST(Terrain, BadTerrainFileFailsTheLoadWithOneMessage) {
  test::PhysicsLab lab;
  lab.dir().write("terrain/broken.json", R"({"columns": 3, "rows": 3, "heights": [0, 1]})");
  lab.dir().write("scenes/broken.json", R"({ "objects": [ { "name": "Ground",
      "components": [ { "type": "TerrainCollider", "terrain": "broken" } ] } ] })");
  test::LogCapture log;
  std::string error;
  EXPECT_FALSE(lab.sim().load("broken", &error));
  EXPECT_NE(error.find("expected 9 heights (columns x rows), got 2"), std::string::npos) << error;
}

// Whatever gets a body under the ground (made there, or moved there by code), it is put back
// on the surface with one log line, and does not fall for ever.
TEST(Terrain, ABodyFoundUnderTheGroundIsPutBackOnIt) {
  for (const bool madeUnder : {true, false}) {
    SCOPED_TRACE(madeUnder ? "made under the ground" : "moved under the ground");
    test::PhysicsLab lab;
    lab.dir().write("terrain/shelves.json", terrainShelves());
    lab.loadScene("terrain", kScene);
    auto* ground = lab.sim().component<eng::TerrainCollider>("Ground");
    std::vector<std::string> lines;
    eng::log::Sink old = eng::log::setSink([&](eng::LogLevel, std::string_view l) { lines.emplace_back(l); });
    eng::GameObject* go = lab.make("Croc", {-13, madeUnder ? -30.f : 3.f, 0}, "Body");
    auto* rb = lab.add<eng::Rigidbody>(go);
    rb->setFreezeRotation(true);
    auto* cap = lab.add<eng::CapsuleCollider>(go);
    cap->radius = 0.3f;
    cap->height = 3.4f;
    cap->direction = eng::CapsuleAxis::Z;
    lab.steps(50);
    for (int i = 0; i < 3 && !madeUnder; ++i) {
      go->transform().setPosition({-13, -30, 0});
      lab.steps(30);
    }
    eng::log::setSink(old);
    const eng::vec3 p = go->transform().position();
    EXPECT_NEAR(p.y, ground->heightAt(p), 0.4f);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Croc: Rigidbody: found under the terrain"), std::string::npos) << lines[0];
  }
}
