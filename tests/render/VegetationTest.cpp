// Vegetation without a GL context: where the plants go, that the same seed puts them in the
// same places, and that they keep out of water and off the edge of the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Simulation.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/view/Vegetation.h"
#include "tests/support/TestKinds.h"

namespace {

constexpr const char* kTuft = R"({"parts": [{"name": "Tuft", "shape": "cone", "size": [0.2, 0.5, 0.2], "position": [0, 0.25, 0]}]})";

// A 40 x 40 m slope (rising along X, bumpy along Z) from (-20, 0, -20), a pond over its low
// corner, and plants over a square larger than the ground.
std::string field(int seed, bool withPlants = true, const std::string& extra = "") {
  std::string heights;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) heights += (heights.empty() ? "" : ", ") + std::to_string(0.1 * c + 0.05 * ((r * 3) % 4));
  }
  std::string objects = R"({"name": "Ground", "position": [-20, 0, -20], "components": [
        {"type": "TerrainCollider", "size": [40, 10, 40], "columns": 5, "rows": 5, "heights": [)" + heights + R"(]}]},
      {"name": "Pond", "position": [-12, 1.8, 0], "components": [{"type": "WaterPlane", "size": [16, 40]}]})";
  if (withPlants) {
    objects += R"(,
      {"name": "Plants", "position": [0, 50, 0], "components": [{"type": "Vegetation", "model": "tuft",
        "count": 400, "seed": )" + std::to_string(seed) + R"(, "area": [50, 50], "scale": [0.5, 2], "tilt": 10}]})";
  }
  return R"({"objects": [)" + objects + extra + "]}";
}

struct Field {
  test::TempDir dir;
  std::unique_ptr<eng::Simulation> sim;
  explicit Field(const std::string& scene) {
    dir.write("models/tuft.json", kTuft);
    dir.write("scenes/field.json", scene);
    sim = std::make_unique<eng::Simulation>(eng::SimulationOptions{dir.path(), {}});
    EXPECT_TRUE(sim->load("field"));
  }
  eng::Vegetation& plants(const char* path = "Plants") { return *sim->component<eng::Vegetation>(path); }
};

TEST(Vegetation, PlantsStandOnTheGroundClearOfWaterAndOffTheEdge) {
  Field f(field(7));
  const auto& plants = f.plants().instances();
  ASSERT_EQ(plants.size(), 400u);  // skipped places are made up for
  const eng::TerrainCollider& ground = *f.sim->component<eng::TerrainCollider>("Ground");
  int nearPond = 0;
  for (const eng::VegetationInstance& p : plants) {
    // Within the ground (the area is larger), at its height, not under the pond's surface.
    EXPECT_GE(p.position.x, -20.0f);
    EXPECT_LE(p.position.x, 20.0f);
    EXPECT_GE(p.position.z, -20.0f);
    EXPECT_LE(p.position.z, 20.0f);
    EXPECT_NEAR(p.position.y, ground.heightAt(p.position), 1e-4f);
    const bool overPond = p.position.x < -4 && p.position.x > -20;
    if (overPond) {
      EXPECT_GE(p.position.y, 1.8f) << p.position.x << ", " << p.position.z;
      ++nearPond;
    }
    EXPECT_GE(p.scale, 0.5f);
    EXPECT_LE(p.scale, 2.0f);
    // Leaning at most 10 degrees from upright.
    EXPECT_GE((p.rotation * eng::vec3(0, 1, 0)).y, std::cos(glm::radians(10.0f)) - 1e-5f);
  }
  EXPECT_GT(nearPond, 0);  // the dry part of the pond's square still grows plants
}

// One engine runs at a time, so each field is scattered and dropped in turn.
std::vector<eng::VegetationInstance> scatter(int seed) { return Field(field(seed)).plants().instances(); }

TEST(Vegetation, TheSeedAloneDecidesThePlaces) {
  const auto pa = scatter(7), pb = scatter(7), pc = scatter(8);
  ASSERT_EQ(pa.size(), pb.size());
  int samePlace = 0;
  for (std::size_t i = 0; i < pa.size(); ++i) {
    EXPECT_EQ(pa[i].position, pb[i].position);
    EXPECT_EQ(pa[i].rotation, pb[i].rotation);
    EXPECT_EQ(pa[i].scale, pb[i].scale);
    samePlace += i < pc.size() && pa[i].position == pc[i].position;
  }
  EXPECT_LT(samePlace, 5);
  // Scattering again changes nothing but the version.
  Field f(field(7));
  const uint64_t version = f.plants().version();
  f.plants().Scatter();
  EXPECT_EQ(f.plants().instances().front().position, pa.front().position);
  EXPECT_NE(f.plants().version(), version);
}

TEST(Vegetation, PlantsLeaveTheGamesRandomStreamAlone) {
  auto draw = [](bool withPlants) {
    Field f(field(7, withPlants));
    if (withPlants) f.plants().instances();
    f.sim->step(3);
    return f.sim->engine().random().value();
  };
  EXPECT_EQ(draw(true), draw(false));
}

TEST(Vegetation, ChunksHoldNeighboursTogether) {
  Field f(field(7));
  eng::Vegetation& v = f.plants();
  const auto& plants = v.instances();
  int next = 0;
  for (const eng::VegetationChunk& c : v.chunks()) {
    ASSERT_EQ(c.first, next);  // in order, each plant in exactly one chunk
    ASSERT_GT(c.count, 0);
    next += c.count;
    const auto& p0 = plants[std::size_t(c.first)].position;
    const int cx = int(std::floor(p0.x / eng::Vegetation::kChunkSize)), cz = int(std::floor(p0.z / eng::Vegetation::kChunkSize));
    for (int i = c.first; i < c.first + c.count; ++i) {
      const eng::vec3 p = plants[std::size_t(i)].position;
      EXPECT_EQ(int(std::floor(p.x / eng::Vegetation::kChunkSize)), cx);
      EXPECT_EQ(int(std::floor(p.z / eng::Vegetation::kChunkSize)), cz);
      EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, c.min)) && glm::all(glm::lessThanEqual(p, c.max)));
    }
  }
  EXPECT_EQ(next, int(plants.size()));
}

TEST(Vegetation, BadValuesAreMendedWithOneLineEach) {
  struct Case {
    const char* fields;
    const char* logged;  // empty: nothing to say
    std::size_t count;
    float minScale, maxScale;
  } cases[] = {
      {R"("count": -3)", "count", 0, 0.8f, 1.2f},
      {R"("count": 10, "scale": [2, 1])", "", 10, 1, 2},  // swapped, not refused
      {R"("count": 10, "scale": [0, 1])", "scale", 10, 1, 1},
      {R"("count": 10, "radius": -4, "area": [6, 6])", "radius", 10, 0.8f, 1.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    test::TempDir dir;
    dir.write("models/tuft.json", kTuft);
    dir.write("scenes/field.json", std::string(R"({"objects": [{"name": "Plants", "position": [0, 2, 0], "components": [
        {"type": "Vegetation", "model": "tuft", )") + c.fields + "}]}]}");
    eng::Simulation sim({dir.path(), {}});
    ASSERT_TRUE(sim.load("field"));
    test::LogCapture log;
    const auto& plants = sim.component<eng::Vegetation>("Plants")->instances();
    EXPECT_EQ(plants.size(), c.count);
    for (const auto& p : plants) {
      EXPECT_EQ(p.position.y, 2.0f);  // no ground: the object's own height
      EXPECT_GE(p.scale, c.minScale);
      EXPECT_LE(p.scale, c.maxScale);
    }
    if (*c.logged) {
      ASSERT_EQ(log.lines().size(), 1u) << log.joined();
      EXPECT_NE(log.joined().find(c.logged), std::string::npos) << log.joined();
    } else {
      EXPECT_TRUE(log.lines().empty()) << log.joined();
    }
  }
}

TEST(Vegetation, AMissingModelFailsTheSceneLoadByName) {
  test::TempDir dir;
  dir.write("scenes/field.json", R"({"objects": [{"name": "Plants", "components": [{"type": "Vegetation", "model": "shrub"}]}]})");
  eng::Simulation sim({dir.path(), {}});
  std::string error;
  EXPECT_FALSE(sim.load("field", &error));
  EXPECT_NE(error.find("shrub"), std::string::npos) << error;
}

}  // namespace
