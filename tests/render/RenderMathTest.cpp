// CPU side of the renderer: culling, terrain meshes, the look's settings, frame time.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <nlohmann/json.hpp>

#include "engine/desktop/Desktop.h"
#include "engine/model/ModelData.h"
#include "engine/render/Frustum.h"
#include "engine/render/LevelOfDetail.h"
#include "engine/render/ModelMesh.h"
#include "engine/render/ShadowRule.h"
#include "engine/view/RenderSettings.h"
#include "engine/render/TerrainMesh.h"
#include "tests/support/TestKinds.h"

namespace {

TEST(Frustum, CullsOnlyBoxesWhollyBeyondOnePlane) {
  // Eye at the origin looking down -Z (GL eye space), 90 degrees, near 1, far 100.
  const glm::mat4 clip = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 100.0f);
  struct Case {
    eng::vec3 min, max;
    bool outside;
  } cases[] = {
      {{-1, -1, -11}, {1, 1, -9}, false},        // straight ahead
      {{-1, -1, 5}, {1, 1, 7}, true},            // behind
      {{30, -1, -11}, {32, 1, -9}, true},        // far off to the right
      {{9, -1, -11}, {30, 1, -9}, false},        // straddles the right edge
      {{-1, -1, -300}, {1, 1, -200}, true},      // beyond the far plane
      {{-500, -500, -50}, {500, 500, 50}, false} // around the eye
  };
  for (const Case& c : cases) EXPECT_EQ(eng::boxOutside(clip, c.min, c.max), c.outside) << c.min.x << "," << c.min.z;
}

// A light straight down over a 64 m square (cells of 2 m): a caster's shadow can fall on what
// shares its cells or their margin, on nothing else, up to the square's last column and row.
TEST(ShadowCells, ReceiversUnderACasterAreTouchedOthersNot) {
  const glm::mat4 light = glm::ortho(-32.0f, 32.0f, -32.0f, 32.0f, -100.0f, 100.0f) *
                          glm::rotate(glm::mat4(1), glm::radians(90.0f), eng::vec3(1, 0, 0));
  eng::ShadowCells cells;
  cells.mark(light, {-1, 0, -1}, {1, 2, 1});    // a caster in the middle
  cells.mark(light, {30, 0, 30}, {31.5f, 1, 31.5f});  // one in the last column, the first row
  cells.mark(light, {100, 0, 100}, {101, 1, 101});    // outside the square: marks nothing
  struct Case {
    eng::vec3 min, max;
    bool touched;
  };
  const Case cases[] = {
      {{-0.5f, -1, -0.5f}, {0.5f, -0.5f, 0.5f}, true},  // right under the middle caster
      {{2.5f, -1, 2.5f}, {3, 0, 3}, true},              // beside it, within the margin
      {{10, -1, 10}, {12, 0, 12}, false},               // open ground
      {{-31.5f, -1, -31.5f}, {-30, 0, -30}, false},     // the first column, the last row: empty
      {{31, -1, 31}, {31.9f, 0, 31.9f}, true},          // the last column, the first row
      {{100, -1, 100}, {101, 0, 101}, false},           // outside the square
      {{-40, -1, -40}, {40, 0, 40}, true},              // the whole square
  };
  for (const Case& c : cases) EXPECT_EQ(cells.touched(light, c.min, c.max), c.touched) << c.min.x << "," << c.min.z;
  cells.clear();
  EXPECT_FALSE(cells.touched(light, {-40, -1, -40}, {40, 0, 40}));
}

TEST(LevelOfDetail, PartsSwitchWhereWhatIsLostIsUnderTheQualitysPixels) {
  const float pixel = 0.00133f;  // the play scene's 55 degrees over 720 pixels
  const struct {
    eng::GraphicsQuality quality;
    float distance, lost;
    bool low;
  } cases[] = {
      {eng::GraphicsQuality::high, 11, 0.02f, false},   // under the floor, however little is lost
      {eng::GraphicsQuality::high, 13, 0.02f, true},    // a zebra's leg: bands painted
      {eng::GraphicsQuality::high, 30, 0.086f, false},  // its body: 32 m for 2 pixels
      {eng::GraphicsQuality::high, 33, 0.086f, true},
      {eng::GraphicsQuality::high, 59, 0.24f, false},   // its head
      {eng::GraphicsQuality::high, 61, 0.24f, true},    // from 60 m every part, as before
      {eng::GraphicsQuality::medium, 21, 0.086f, false},
      {eng::GraphicsQuality::medium, 22, 0.086f, true},
      {eng::GraphicsQuality::medium, 41, 0.5f, true},
      {eng::GraphicsQuality::low, 10, 0.086f, false},
      {eng::GraphicsQuality::low, 11, 0.086f, true},
      {eng::GraphicsQuality::low, 5, 0.0f, false},
      {eng::GraphicsQuality::low, 26, 0.5f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(eng::qualityName(c.quality)) + " at " + std::to_string(c.distance) + " m");
    EXPECT_EQ(eng::takesLowDetail(eng::detailRule(c.quality), c.distance, c.lost, pixel), c.low);
  }
}

// A view drawn at half the size measures unpainted far meshes in its own pixels, twice the
// screen's, except near the camera and for painted bands.
TEST(LevelOfDetail, AViewDrawnSmallerCountsItsOwnPixelsBeyondTheNearestMetres) {
  const float pixel = 0.00133f;
  const struct {
    float scale, distance;
    bool painted;
    float angle;
  } cases[] = {
      {0.5f, 20, false, 2 * pixel},  // a wolf's body with its spots left out
      {0.75f, 20, false, pixel / 0.75f},
      {1, 20, false, pixel},         // the full size
      {0.5f, 20, true, pixel},       // a zebra's painted body
      {0.5f, 8, false, pixel},       // the player's crocodile keeps its eyes
      {0.5f, 12, false, 2 * pixel},
      {0, 20, false, pixel},         // no view size known
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale) + " at " + std::to_string(c.distance) + " m, painted " + std::to_string(c.painted));
    EXPECT_FLOAT_EQ(eng::detailPixelAngle(pixel, c.scale, c.distance, c.painted), c.angle);
  }
  // The wolf's body (12 cm lost) at high quality: full at 30 m on a full-size view, far at half.
  const eng::DetailRule high = eng::detailRule(eng::GraphicsQuality::high);
  EXPECT_FALSE(eng::takesLowDetail(high, 30, 0.12f, eng::detailPixelAngle(pixel, 1, 30, false)));
  EXPECT_TRUE(eng::takesLowDetail(high, 30, 0.12f, eng::detailPixelAngle(pixel, 0.5f, 30, false)));
}

// A caster's shadow counts only where the camera can see it: its box swept along the light.
TEST(Frustum, ShadowsOutOfViewAreCulledWithTheirCasters) {
  const glm::mat4 clip = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 100.0f);
  const eng::vec3 down(0, -1, 0), downLeft(-1, -1, 0), downRight(1, -1, 0);
  const struct {
    eng::vec3 min, max, light;
    float reach;
    bool outside;
  } cases[] = {
      {{-1, -1, -11}, {1, 1, -9}, down, 10, false},      // in view itself
      {{-1, -1, 5}, {1, 1, 7}, down, 50, true},          // behind the camera, shadow behind too
      {{-1, 40, -11}, {1, 41, -9}, down, 50, false},     // above the view, its shadow falls into it
      {{-1, 40, -11}, {1, 41, -9}, down, 5, true},       // ...but not when it reaches only 5 m
      {{30, 20, -11}, {32, 21, -9}, downLeft, 30, false},  // up to the right, cast down into view
      {{30, 20, -11}, {32, 21, -9}, downRight, 30, true},  // cast farther right
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.min.x) + "," + std::to_string(c.min.y) + "," + std::to_string(c.min.z));
    EXPECT_EQ(eng::shadowOutside(clip, glm::mat4(1), c.min, c.max, c.light, c.reach), c.outside);
  }
  // The same box moved into place by its model matrix.
  EXPECT_TRUE(eng::shadowOutside(clip, glm::translate(glm::mat4(1), {0, 0, 16}), {-1, -1, -11}, {1, 1, -9}, down, 50));
  // Down to a few metres under the foot along the light; a light along the level reaches its whole depth.
  EXPECT_FLOAT_EQ(eng::shadowReach(2, down), 8);
  EXPECT_NEAR(eng::shadowReach(2, downLeft), 8 * std::sqrt(2.0f), 1e-4f);
  EXPECT_FLOAT_EQ(eng::shadowReach(2, {1, 0, 0}), 200);
}

// Which parts cast into the shadow map, and how big it is, at each quality.
TEST(ShadowRule, FarAnimalPartsCastNothingBigThingsFartherTheMapShrinksWithQuality) {
  using Q = eng::GraphicsQuality;
  EXPECT_EQ(eng::shadowRule(Q::high).mapSize, 1024);
  EXPECT_EQ(eng::shadowRule(Q::medium).mapSize, 768);
  EXPECT_EQ(eng::shadowRule(Q::low).mapSize, 0);  // no shadows at all
  const struct {
    Q quality;
    float distance, size;
    bool casts;
  } cases[] = {
      {Q::high, 5, 0.2f, true},     // a near leg
      {Q::high, 29, 1.8f, true},    // a zebra's body
      {Q::high, 31, 1.8f, false},
      {Q::high, 31, 0.3f, false},   // a far head
      {Q::high, 40, 3.5f, true},    // an elephant's body: 42 m
      {Q::high, 43, 3.5f, false},
      {Q::medium, 19, 1.8f, true},
      {Q::medium, 21, 1.8f, false},
      {Q::medium, 27, 3.5f, true},  // 28 m
      {Q::medium, 29, 3.5f, false},
      {Q::low, 1, 1.8f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(eng::qualityName(c.quality)) + " at " + std::to_string(c.distance) + " m, " +
                 std::to_string(c.size) + " m");
    EXPECT_EQ(eng::castsShadow(eng::shadowRule(c.quality), c.distance, c.size), c.casts);
  }
}

TEST(TerrainMesh, TwoUpFacingTrianglesPerCellColouredBySlope) {
  // 3 x 3 samples: flat except one raised corner, which makes steep faces near it.
  std::vector<float> h = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f};
  const eng::TerrainSamples s{3, 3, h};
  eng::TerrainColours colours;
  const eng::Mesh m = eng::buildTerrainMesh(s, {10, 10, 10}, colours);
  ASSERT_EQ(m.triangleCount(), 8u);
  for (const eng::vec3& n : m.normals) EXPECT_GT(n.y, 0.0f);
  EXPECT_FLOAT_EQ(m.boundsMax.x, 10);
  EXPECT_FLOAT_EQ(m.boundsMax.y, 10);
  // The first face is flat and mid-height (grass); the last touches the raised corner (steep).
  EXPECT_EQ(m.colours.front(), colours.mid);
  EXPECT_EQ(m.colours.back(), colours.steep);
}

TEST(TerrainMesh, BlocksCoverEveryTriangleOnceInOrder) {
  // 20 x 11 samples: 19 x 10 cells, so the last blocks are partial.
  std::vector<float> h(20 * 11, 0.25f);
  std::vector<eng::TerrainBlock> blocks;
  const eng::Mesh m = eng::buildTerrainMesh({20, 11, h}, {19, 1, 10}, {}, &blocks);
  ASSERT_EQ(blocks.size(), 3u * 2u);
  int next = 0;
  for (const eng::TerrainBlock& b : blocks) {
    EXPECT_EQ(b.first, next);
    next += b.count;
    for (int i = b.first; i < b.first + b.count; ++i) {
      const eng::vec3 p = m.positions[m.indices[std::size_t(i)]];
      EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, b.min)) && glm::all(glm::lessThanEqual(p, b.max)));
    }
  }
  EXPECT_EQ(next, int(m.indices.size()));
  EXPECT_EQ(blocks.back().count, 3 * 2 * 2 * 3);  // 3 x 2 cells in the last corner
}

TEST(ModelMesh, MergesThePartsAtRestAndCanLeaveOutTheFoot) {
  test::TempDir dir;
  // A 1 m box standing on the ground with a cone on top (its base turned down, but not at the foot).
  dir.write("post.json", R"({"parts": [
    {"name": "Post", "shape": "box", "size": 1, "position": [0, 0.5, 0], "pivot": [0, -0.5, 0]},
    {"name": "Cap", "parent": "Post", "shape": "cone", "size": [1, 0.5, 1], "segments": 4, "position": [0, 1.25, 0]}]})");
  eng::ModelData model;
  std::string error;
  ASSERT_TRUE(eng::loadModelFile(dir.path() / "post.json", "post", model, error)) << error;
  const eng::Mesh whole = eng::mergeModelAtRest(model), standing = eng::mergeModelAtRest(model, true);
  EXPECT_EQ(int(whole.triangleCount()), model.triangleCount());
  EXPECT_EQ(standing.triangleCount(), whole.triangleCount() - 2);  // the box's bottom
  eng::vec3 lo, hi;
  model.restBounds(lo, hi);
  EXPECT_NEAR(whole.boundsMin.y, lo.y, 1e-5f);
  EXPECT_NEAR(whole.boundsMax.y, hi.y, 1e-5f);
  EXPECT_NEAR(whole.boundsMax.y, 1.5f, 1e-5f);
  for (std::size_t i = 0; i < standing.indices.size(); i += 3) {
    const eng::vec3 n = standing.normals[standing.indices[i]];
    const float y = standing.positions[standing.indices[i]].y;
    EXPECT_FALSE(n.y < -0.9f && y < 0.01f);
  }
  // Only what the kept faces use is kept.
  EXPECT_LT(standing.vertexCount(), whole.vertexCount());
}

TEST(TerrainMesh, BadSamplesGiveNoMesh) {
  std::vector<float> h = {0.5f, 0.5f, 0.5f};
  EXPECT_TRUE(eng::buildTerrainMesh({2, 2, h}, {10, 10, 10}).empty());
}

TEST(RenderSettings, ParsesColoursAndRefusesTheRest) {
  struct Case {
    eng::Json j;
    bool ok;
    eng::Color c;
  } cases[] = {
      {"#FF8000", true, {1, 128 / 255.0f, 0, 1}},
      {"#00000080", true, {0, 0, 0, 128 / 255.0f}},
      {eng::Json::array({0.5, 0.25, 1}), true, {0.5f, 0.25f, 1, 1}},
      {"#GG0000", false, {}},
      {"red", false, {}},
      {eng::Json::array({2, 0, 0}), false, {}},
      {42, false, {}},
  };
  for (const Case& c : cases) {
    eng::Color out{9, 9, 9, 9};
    EXPECT_EQ(eng::parseColour(c.j, out), c.ok) << c.j.dump();
    if (c.ok) {
      EXPECT_NEAR(out.r, c.c.r, 1e-6f);
      EXPECT_NEAR(out.g, c.c.g, 1e-6f);
      EXPECT_NEAR(out.b, c.c.b, 1e-6f);
      EXPECT_NEAR(out.a, c.c.a, 1e-6f);
    }
  }
}

TEST(RenderSettings, BadValuesAreLoggedAndLeaveTheRestApplied) {
  test::LogCapture log;
  eng::RenderSettings s;
  const eng::RenderSettings before = s;
  eng::applyRenderJson(eng::Json::parse(R"({"ambient": "lots", "zenith": "#102030",
      "light": {"direction": [0, 0, 0], "intensity": 2},
      "fog": {"mode": "thick", "density": 0.02, "start": 50, "end": 10}})"),
                       s, "settings.render");
  EXPECT_EQ(s.ambient, before.ambient);
  EXPECT_NEAR(s.zenith.b, 0x30 / 255.0f, 1e-6f);
  EXPECT_EQ(s.lightDirection, before.lightDirection);
  EXPECT_EQ(s.lightIntensity, 2);
  EXPECT_EQ(s.fog.mode, before.fog.mode);
  EXPECT_FLOAT_EQ(s.fog.density, 0.02f);
  EXPECT_GT(s.fog.end, s.fog.start);  // a backwards range is mended, not divided by zero
  const std::string text = log.joined();
  EXPECT_NE(text.find("settings.render.ambient"), std::string::npos);
  EXPECT_NE(text.find("settings.render.light.direction"), std::string::npos);
  EXPECT_NE(text.find("settings.render.fog.mode"), std::string::npos);
}

TEST(Desktop, LoopStepsWithCappedTimeOnlyWhileThePlayerIsThere) {
  struct Case {
    bool minimised, focused;
    double real;
    bool step;
    float dt;
  } cases[] = {
      {false, true, 0.016, true, 0.016f},
      {false, true, 2.5, true, 0.1f},  // a stall is not caught up in one step
      {false, true, -1, true, 0.0f},
      {true, true, 0.016, false, 0},
      {false, false, 0.016, false, 0},
  };
  for (const Case& c : cases) {
    const eng::LoopTurn t = eng::planTurn(c.minimised, c.focused, c.real);
    EXPECT_EQ(t.step, c.step);
    EXPECT_FLOAT_EQ(t.dt, c.dt);
    EXPECT_EQ(t.waitSeconds > 0, !c.step);  // away: a slow redraw, not a busy loop
  }
}

}  // namespace
