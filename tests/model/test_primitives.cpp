// Primitive shapes: closed, outward-facing, flat-shaded, of the asked size and axis.
#include <gtest/gtest.h>

#include "engine/model/Primitives.h"
#include "tests/model/MeshChecks.h"

using eng::Axis;
using eng::Shape;
using eng::vec3;

namespace {
constexpr float kPi = 3.14159265f;
}

// The fifth value of each case's parameters sets how wide the far end is: 1 keeps it full, 0
// closes it to a point, as in the pyramid.
TEST(Primitives, EveryShapeIsClosedFacesOutAndHasItsCount) {
  struct Case {
    const char* name;
    eng::ShapeParams s;
  };
  const eng::Color c{0.2f, 0.4f, 0.6f, 1};
  // Many sizes differ from axis to axis and several cases lie along X or Z or point the negative
  // way, so a swapped component shows up in the bounds below.
  const Case cases[] = {
      {"box", {Shape::Box, {1, 2, 3}, 4, Axis::Y, 1, c}},
      {"pyramid", {Shape::Box, {1, 2, 3}, 4, Axis::Z, 0, c}},
      {"tapered box", {Shape::Box, {1, 0.5f, 2}, 4, Axis::NegZ, 0.4f, c}},
      {"ellipsoid 3", {Shape::Ellipsoid, {1, 1, 1}, 3, Axis::Y, 1, c}},
      {"ellipsoid 8 along x", {Shape::Ellipsoid, {2, 0.5f, 1}, 8, Axis::X, 1, c}},
      {"ellipsoid 32", {Shape::Ellipsoid, {1, 1, 1}, 32, Axis::Y, 1, c}},
      {"cylinder", {Shape::Cylinder, {0.4f, 1, 0.4f}, 6, Axis::Y, 1, c}},
      {"frustum along -x", {Shape::Cylinder, {1, 0.4f, 0.4f}, 8, Axis::NegX, 0.5f, c}},
      {"cone", {Shape::Cone, {0.5f, 1, 0.5f}, 8, Axis::Y, 0, c}},
      {"cone along z", {Shape::Cone, {0.3f, 0.3f, 1}, 5, Axis::Z, 0, c}},
      {"capsule", {Shape::Capsule, {0.3f, 1, 0.3f}, 8, Axis::Y, 1, c}},
      {"flat capsule along z", {Shape::Capsule, {0.4f, 0.15f, 1.2f}, 6, Axis::Z, 1, c}},
      {"capsule all caps", {Shape::Capsule, {1, 0.5f, 1}, 12, Axis::Y, 1, c}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    eng::Mesh m = eng::makeShape(k.s);
    // The check returns its findings as text, so an empty string means nothing was found and a
    // failure prints what was.
    EXPECT_EQ(test::meshProblems(m), "");
    EXPECT_EQ(int(m.triangleCount()), eng::shapeTriangleCount(k.s));
    EXPECT_EQ(test::openEdges(m), 0);
    EXPECT_GT(test::signedVolume(m), 0.f);
    // ASSERT leaves the whole test at the first wrong colour, so one bad shape does not print a
    // line for each of its vertices; the cases after it do not run.
    for (const eng::Color& vc : m.colours) ASSERT_EQ(vc, c);
    // Never larger than asked, and as large along the shape's axis.
    vec3 ext = m.boundsMax - m.boundsMin;
    // Only an upper limit, because a polygon inside a circle can be narrower than it: a regular
    // triangle in a circle of diameter 1 spans just 0.75 from a corner to the opposite side.
    for (int i = 0; i < 3; ++i) EXPECT_LE(ext[i], k.s.size[i] + 1e-5f) << i;
    // Both directions of an axis share one component: X and NegX give 0, Z and NegZ give 2, and
    // what is left, Y and NegY, gives 1.
    int axis = k.s.axis == Axis::X || k.s.axis == Axis::NegX ? 0 : k.s.axis == Axis::Z || k.s.axis == Axis::NegZ ? 2 : 1;
    EXPECT_NEAR(ext[axis], k.s.size[axis], 1e-5f);
  }
}

TEST(Primitives, VolumesMatchTheSolids) {
  // The box and the pyramid are exact; a many-sided cylinder is close to the round one.
  EXPECT_NEAR(test::signedVolume(eng::makeBox({1, 2, 3}, {})), 6.f, 1e-4f);
  // Closed to a point at one end, the 1 x 2 x 3 box keeps a third of its volume: 6 / 3 = 2.
  EXPECT_NEAR(test::signedVolume(eng::makeBox({1, 2, 3}, {}, 0)), 2.f, 1e-4f);
  // A 32-sided polygon inside a circle of diameter 1 has area 0.780 against the circle's 0.785,
  // well within the tolerance.
  EXPECT_NEAR(test::signedVolume(eng::makeCylinder({1, 1, 1}, {}, 32)), kPi / 4, 0.02f);
  EXPECT_NEAR(test::signedVolume(eng::makeEllipsoid({1, 1, 1}, {}, 32)), kPi / 6, 0.02f);
}

TEST(Primitives, ConeTipPointsAlongItsAxis) {
  // With size 1 and centred on the origin, the cone has its tip at dir * 0.5 and its base in the
  // plane where dot(p, dir) is -0.5.
  for (Axis a : {Axis::X, Axis::NegX, Axis::Y, Axis::NegY, Axis::Z, Axis::NegZ}) {
    SCOPED_TRACE(eng::axisName(a));
    eng::Mesh m = eng::makeCone({1, 1, 1}, {}, 6, a);
    // The tip is the one vertex position far out on the axis; the base is flat on the other side.
    vec3 dir = a == Axis::X ? vec3(1, 0, 0) : a == Axis::NegX ? vec3(-1, 0, 0) : a == Axis::Y ? vec3(0, 1, 0)
             : a == Axis::NegY ? vec3(0, -1, 0) : a == Axis::Z ? vec3(0, 0, 1) : vec3(0, 0, -1);
    int atTip = 0;
    for (vec3 p : m.positions) {
      if (glm::length(p - dir * 0.5f) < 1e-5f) ++atTip;
      EXPECT_GE(glm::dot(p, dir), -0.5f - 1e-5f);
    }
    // Flat shading gives each side triangle its own copy of the tip, so six sides put six vertices
    // there; a shared tip would count 1.
    EXPECT_EQ(atTip, 6) << "one tip corner per side face";
  }
}

TEST(Primitives, FlatShadedFacesShareNoVertices) {
  // A cube's 6 faces have 4 corners each, with the face's own normal.
  eng::Mesh m = eng::makeBox({1, 1, 1}, {});
  EXPECT_EQ(m.vertexCount(), 24u);
  EXPECT_EQ(m.triangleCount(), 12u);
  for (std::size_t i = 0; i < m.vertexCount(); ++i) {
    vec3 n = m.normals[i];
    // For a unit normal this sum is 1 only when a single component is set; a diagonal one in a
    // plane would give about 1.41.
    EXPECT_NEAR(std::abs(n.x) + std::abs(n.y) + std::abs(n.z), 1.f, 1e-5f) << "axis-aligned normal";
    // The corner (0.5, 0.5, 0.5) with normal (1, 0, 0) gives 0.5; a normal facing inwards would
    // give -0.5.
    EXPECT_NEAR(glm::dot(n, m.positions[i]), 0.5f, 1e-5f) << "on its face";
  }
}

TEST(Primitives, NamesReadBack) {
  for (Shape s : {Shape::None, Shape::Box, Shape::Ellipsoid, Shape::Cylinder, Shape::Cone, Shape::Capsule}) {
    Shape back;
    // ASSERT rather than EXPECT, since back starts without a value and must not be compared after
    // a failed read.
    ASSERT_TRUE(eng::shapeFromName(eng::shapeName(s), back));
    EXPECT_EQ(back, s);
  }
  Shape out;
  EXPECT_FALSE(eng::shapeFromName("sphere", out));
  Axis a;
  EXPECT_TRUE(eng::axisFromName("-z", a));
  EXPECT_EQ(a, Axis::NegZ);
  EXPECT_FALSE(eng::axisFromName("w", a));
}
