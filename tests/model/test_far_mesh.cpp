// Low-detail meshes: bands that hold a part's whole cross-section become paint (a strip of
// colours along one direction) instead of triangles; what they leave out sets how far away
// they may stand in for the full mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/model/ModelLibrary.h"
#include "tests/model/MeshChecks.h"
#include "tests/support/TestKinds.h"

using eng::vec3;

namespace {

// The strip's colour at `p` (in the mesh's frame); alpha 0 where the vertex colour shows.
eng::Color paintAt(const eng::MeshPaint& paint, vec3 p) {
  const float u = (glm::dot(p, paint.axis) - paint.from) / (paint.to - paint.from);
  const int n = int(paint.strip.size());
  return paint.strip[std::size_t(std::clamp(int(std::floor(u * float(n))), 0, n - 1))];
}

std::shared_ptr<const eng::ModelData> load(const test::TempDir& dir, const std::string& name, const std::string& text) {
  dir.write("models/" + name + ".json", text);
  eng::ModelLibrary lib(dir.path() / "models");
  std::string error;
  auto m = lib.get(name, error);
  EXPECT_TRUE(m) << error;
  return m;
}

// A zebra-like body (an ellipsoid along z, 1.5 m long, 8 sides) with one detail.
std::string bodyWith(const std::string& detail) {
  return R"({ "palette": { "coat": "#F0F0F0", "band": "#101010" }, "parts": [
    { "name": "Body", "shape": "ellipsoid", "axis": "z", "size": [0.6, 0.7, 1.5], "segments": 8, "colour": "coat",
      "details": [ )" + detail + R"( ] } ] })";
}

}  // namespace

TEST(FarMesh, BandsHoldingTheWholeSectionArePaintedInsteadOfBuilt) {
  const struct {
    const char* what;
    std::string detail;
    bool painted;
  } cases[] = {
      {"a ring round the body", R"({ "shape": "cylinder", "axis": "z", "size": [0.64, 0.74, 0.1], "colour": "band", "position": [0, 0, 0.1] })", true},
      {"a box round the body", R"({ "shape": "box", "size": [0.64, 0.74, 0.1], "colour": "band", "position": [0, 0, 0.1] })", true},
      {"a ring lifted off the belly", R"({ "shape": "cylinder", "axis": "z", "size": [0.64, 0.74, 0.1], "colour": "band", "position": [0, 0.2, 0.1] })", false},
      {"a ring thinner than the body", R"({ "shape": "cylinder", "axis": "z", "size": [0.4, 0.5, 0.1], "colour": "band", "position": [0, 0, 0.1] })", false},
      {"a ring turned across the body", R"({ "shape": "cylinder", "axis": "z", "size": [0.64, 0.74, 0.1], "colour": "band", "position": [0, 0, 0.1], "rotation": [60, 0, 0] })", false},
      {"a patch on one side", R"({ "shape": "box", "size": [0.05, 0.3, 0.3], "colour": "band", "position": [0.3, 0, 0.1] })", false},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = load(dir, "body", bodyWith(c.detail));
    ASSERT_TRUE(model);
    const eng::Mesh& full = *model->parts[0].mesh;
    ASSERT_TRUE(full.lowDetail);
    const eng::Mesh& far = *full.lowDetail;
    EXPECT_EQ(test::meshProblems(far), "");
    const eng::MeshPaint* paint = far.paint.get();
    EXPECT_EQ(paint != nullptr, c.painted);
    if (!c.painted) continue;
    EXPECT_NEAR(std::abs(paint->axis.z), 1.0f, 1e-4f);
    EXPECT_EQ(paintAt(*paint, vec3(0, 0, 0.1f)).a, 1.0f);   // the band's middle
    EXPECT_LT(paintAt(*paint, vec3(0, 0, 0.1f)).r, 0.1f);    // in its colour
    EXPECT_EQ(paintAt(*paint, vec3(0, 0, 0.2f)).a, 0.0f);    // beside it the coat shows
    EXPECT_EQ(paintAt(*paint, vec3(0, 0, -0.3f)).a, 0.0f);
    // The band's triangles are gone: the body alone, with a third fewer sides (6: 24 triangles),
    // all of whose vertices take the paint.
    EXPECT_EQ(far.triangleCount(), 24u);
    EXPECT_EQ(paint->vertices, far.positions.size());
    // Flat paint where the band stood 2 cm proud, and the body's fewer sides (counted twice: 9 cm).
    EXPECT_GT(far.lostDetail, 0.01f);
    EXPECT_LT(far.lostDetail, 0.1f);
  }
}

TEST(FarMesh, WhatIsLeftOutSetsTheLostDetail) {
  test::TempDir dir;
  // A leg: a painted band, a hoof painted at its foot, and a long boot reaching past its end
  // (outline, so it stays as triangles and only paints where it holds the leg).
  auto model = load(dir, "leg", R"({ "palette": { "coat": "#F0F0F0", "band": "#101010", "hoof": "#402010" }, "parts": [
    { "name": "Leg", "shape": "box", "size": [0.12, 0.9, 0.14], "colour": "coat",
      "details": [
        { "shape": "box", "size": [0.13, 0.06, 0.15], "colour": "band", "position": [0, 0.1, 0] },
        { "shape": "box", "size": [0.13, 0.4, 0.15], "colour": "hoof", "position": [0, -0.5, 0] },
        { "shape": "box", "size": [0.02, 0.02, 0.02], "colour": "band", "position": [0.065, 0.3, 0] }
      ] } ] })");
  ASSERT_TRUE(model);
  const eng::Mesh& full = *model->parts[0].mesh;
  ASSERT_TRUE(full.lowDetail);
  const eng::Mesh& far = *full.lowDetail;
  ASSERT_TRUE(far.paint);
  EXPECT_EQ(paintAt(*far.paint, vec3(0, 0.1f, 0)).a, 1.0f);
  EXPECT_EQ(paintAt(*far.paint, vec3(0, -0.4f, 0)).a, 1.0f);  // where the boot holds the leg
  EXPECT_EQ(paintAt(*far.paint, vec3(0, 0.3f, 0)).a, 0.0f);   // the speck holds nothing
  // The leg and the boot (12 triangles each); the band and the speck are gone.
  EXPECT_EQ(far.triangleCount(), 24u);
  EXPECT_EQ(far.paint->vertices, 24u);  // the leg's own six faces
  // The speck (2 cm) is the largest thing left out; the band stood half a centimetre proud.
  EXPECT_NEAR(far.lostDetail, 0.02f, 1e-4f);
}
