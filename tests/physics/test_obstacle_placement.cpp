// A body put inside a static obstacle (an animal spawned in a rock, moved into one by code, or
// brought back near after walking through one while far) leaves it beside it or on top of it,
// never down through the ground: the scenery's rocks are boxes sunk into the terrain, and for a
// small body in a rock's lower half the solver's shortest way out is down through the buried
// foot (the soak met a mouse spawned in a rock, its centre under the terrain two steps later).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsFocus.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/TerrainCollider.h"
#include "tests/physics/PhysicsLab.h"

namespace {

// The play scene's land and the rock the soak's mouse was spawned in, as the scene has them.
constexpr const char* kRockScene = R"({ "objects": [
  { "name": "Terrain", "layer": "Ground", "position": [-200, 0, -200],
    "components": [ { "type": "TerrainCollider", "terrain": "savanna", "size": [400, 20, 400] } ] },
  { "name": "Rock", "position": [10.32, 6.712, -45.13], "rotation": [0, 30, 0], "scale": 1.5,
    "components": [ { "type": "BoxCollider", "size": [1.3, 0.8, 1.0], "center": [0, 0.4, 0] } ] },
  { "name": "Eye", "position": [10, 8, -50], "components": [ { "type": "PhysicsFocus", "radius": 20 } ] } ] })";

struct RockLab {
  test::PhysicsLab lab;
  eng::TerrainCollider* ground = nullptr;
  eng::Collider* rock = nullptr;
  eng::Transform* eye = nullptr;
  RockLab() {
    std::ifstream in(std::string(TIDEMAW_CONTENT_DIR) + "/terrain/savanna.json");
    std::stringstream text;
    text << in.rdbuf();
    lab.dir().write("terrain/savanna.json", text.str());
    lab.loadScene("rock", kRockScene);
    ground = lab.sim().component<eng::TerrainCollider>("Terrain");
    rock = lab.sim().component<eng::Collider>("Rock");
    eye = &lab.sim().find("Eye")->transform();
  }
};

struct Animal {
  const char* name;
  float radius, length, mass;
};

// A level capsule along its facing with its underside at the object's origin, as the animals'.
eng::Rigidbody* makeAnimal(RockLab& r, const Animal& a, eng::vec3 at, float yaw) {
  eng::GameObject* go = r.lab.make(a.name, at, "Body");
  go->transform().setEulerAngles({0, yaw, 0});
  auto* rb = r.lab.add<eng::Rigidbody>(go);
  rb->mass = a.mass;
  rb->simplifyFar = true;
  rb->setFreezeRotation(true);
  auto* cap = r.lab.add<eng::CapsuleCollider>(go);
  cap->radius = a.radius;
  cap->height = a.length;
  cap->direction = eng::CapsuleAxis::Z;
  cap->center = {0, a.radius, 0};
  return rb;
}

// The capsule's axis, end to end, in the world.
std::vector<eng::vec3> axisPoints(const eng::Rigidbody& rb, const Animal& a) {
  std::vector<eng::vec3> out;
  const float half = std::max(0.f, 0.5f * a.length - a.radius);
  for (int i = 0; i <= 8; ++i) out.push_back(rb.transform().transformPoint({0, a.radius, -half + 2 * half * float(i) / 8}));
  return out;
}

bool inRock(const RockLab& r, const eng::Rigidbody& rb, const Animal& a) {
  for (const eng::vec3& p : axisPoints(rb, a)) {
    // Deeper than a resting contact and the shapes' margins.
    for (eng::Collider* c : eng::Physics::overlapSphere(p, a.radius - 0.05f)) {
      if (c == r.rock) return true;
    }
  }
  return false;
}

TEST(ObstaclePlacement, ABodyPutInsideARockLeavesItAtOnceAndNeverThroughTheGround) {
  const Animal animals[] = {{"Mouse", 0.14f, 0.8f, 2}, {"Zebra", 0.35f, 1.8f, 200}};
  // Where the soak's mouse was spawned (its underside on the terrain, the rock's foot 0.19 m
  // below), and the rock's middle; facing along the rock's short side (0: left in the rock the
  // mouse sank into the ground without a word, its centre still above the surface) and
  // across it (it rose through the rock onto its top over some 20 steps).
  const eng::vec3 spots[] = {{9.469468f, 0, -45.061371f}, {10.32f, 0, -45.13f}};
  const float yaws[] = {0, 75};
  enum class Put { Made, MovedByCode, BackFromFar };
  for (const Put put : {Put::Made, Put::MovedByCode, Put::BackFromFar}) {
    for (const Animal& a : animals) {
      for (const eng::vec3& spot : spots) {
        for (const float yaw : yaws) {
          SCOPED_TRACE(std::string(a.name) + (put == Put::Made ? " made" : put == Put::MovedByCode ? " moved by code" : " back from far") +
                       " at x " + std::to_string(spot.x) + " facing " + std::to_string(int(yaw)));
          RockLab r;
          ASSERT_NE(r.ground, nullptr);
          ASSERT_NE(r.rock, nullptr);
          eng::vec3 in = spot;
          in.y = r.ground->heightAt(in);
          const eng::vec3 aside(in.x, r.ground->heightAt(in + eng::vec3(0, 0, 6)), in.z + 6);
          test::LogCapture log;
          eng::Rigidbody* rb = makeAnimal(r, a, put == Put::Made ? in : aside, yaw);
          if (put != Put::Made) {
            if (put == Put::BackFromFar) r.eye->setPosition({0, 8, 40});  // far from the rock
            r.lab.steps(30);
            ASSERT_EQ(rb->isSimplified(), put == Put::BackFromFar);
            rb->transform().setPosition(in);
            if (put == Put::BackFromFar) {
              r.lab.steps(3);  // it stands in the rock while far: far bodies meet nothing
              ASSERT_TRUE(rb->isSimplified());
              r.eye->setPosition({10, 8, -50});
            }
          }
          float deepest = 0;
          for (int i = 0; i < 60; ++i) {
            r.lab.steps(1);
            // Out at once, not risen through it over several frames.
            if (i == 0) EXPECT_FALSE(inRock(r, *rb, a)) << "in the rock after its first step";
            // What each frame draws: no part of it under the ground.
            for (const eng::vec3& p : axisPoints(*rb, a)) deepest = std::max(deepest, r.ground->heightAt(p) - (p.y - a.radius));
          }
          EXPECT_FALSE(rb->isSimplified());
          EXPECT_LT(deepest, 0.03f) << "went into the ground";
          EXPECT_FALSE(inRock(r, *rb, a)) << "still in the rock";
          const eng::vec3 end = rb->transform().position();
          EXPECT_LT(glm::distance(eng::vec2(end.x, end.z), eng::vec2(in.x, in.z)), 2.5f) << "went far off";
          EXPECT_TRUE(log.lines().empty()) << log.lines().front();
        }
      }
    }
  }
}

}  // namespace
