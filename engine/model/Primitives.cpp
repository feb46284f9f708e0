/*
 * Builds low-poly shapes out of rings of points around +Y. The builders pass faces to an emitter,
 * which turns them outward, moves them through the transform and hands them to the mesh builder.
 * Sizes are first brought into the shape's own frame, and the axis rotation is folded into the
 * transform. The triangle count is worked out by formula, so it has to change together with the
 * builders.
 */
#include "engine/model/Primitives.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

namespace eng {

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Below this a taper is a point: the far end collapses and its cap is left out.
constexpr float kPointTaper = 1e-3f;

struct ShapeNameEntry {
  Shape shape;
  const char* name;
};
// Lookups in both directions read this table, so a new shape needs a row here to have a name.
constexpr ShapeNameEntry kShapes[] = {
    {Shape::None, "none"},         {Shape::Box, "box"},   {Shape::Ellipsoid, "ellipsoid"},
    {Shape::Cylinder, "cylinder"}, {Shape::Cone, "cone"}, {Shape::Capsule, "capsule"},
};
struct AxisNameEntry {
  Axis axis;
  const char* name;
};
constexpr AxisNameEntry kAxes[] = {
    {Axis::X, "x"}, {Axis::Y, "y"}, {Axis::Z, "z"}, {Axis::NegX, "-x"}, {Axis::NegY, "-y"}, {Axis::NegZ, "-z"},
};

}  // namespace

// Shapes are made along +Y; this turns +Y onto the asked axis.
glm::mat3 axisRotation(Axis a) {
  // glm takes columns, so the second vector is where +Y lands. All of these are pure rotations
  // with determinant +1, which keeps the winding the emitter chose.
  switch (a) {
    case Axis::X: return glm::mat3(vec3(0, -1, 0), vec3(1, 0, 0), vec3(0, 0, 1));
    case Axis::NegX: return glm::mat3(vec3(0, 1, 0), vec3(-1, 0, 0), vec3(0, 0, 1));
    case Axis::Z: return glm::mat3(vec3(1, 0, 0), vec3(0, 0, 1), vec3(0, -1, 0));
    case Axis::NegZ: return glm::mat3(vec3(1, 0, 0), vec3(0, 0, -1), vec3(0, 1, 0));
    case Axis::NegY: return glm::mat3(vec3(1, 0, 0), vec3(0, -1, 0), vec3(0, 0, -1));
    case Axis::Y: break;
  }
  return glm::mat3(1);
}

namespace {

// Faces are made in the shape's own frame, where every shape is convex around the origin:
// a face is turned to look away from the origin, so no builder has to get its winding right.
class Emitter {
 public:
  Emitter(MeshBuilder& b, const glm::mat4& m, Color c) : b_(b), m_(m), c_(c) {}

  void tri(vec3 a, vec3 b, vec3 c) {
    // The corner sum points from the origin towards the face; a normal against it means the
    // winding is inward.
    if (glm::dot(glm::cross(b - a, c - a), a + b + c) < 0) std::swap(b, c);
    b_.triangle(p(a), p(b), p(c), c_);
  }
  void quad(vec3 a, vec3 b, vec3 c, vec3 d) {
    // Adds the normals of both halves, so a quad with one collapsed half still gets a direction.
    vec3 n = glm::cross(b - a, c - a) + glm::cross(c - a, d - a);
    // Swapping b and d reverses the loop but keeps the same diagonal corners opposite each other.
    if (glm::dot(n, a + b + c + d) < 0) std::swap(b, d);
    b_.quad(p(a), p(b), p(c), p(d), c_);
  }
  // A flat convex ring: one face.
  void cap(std::vector<vec3> ring) {
    vec3 n(0), centre(0);
    for (std::size_t i = 0; i < ring.size(); ++i) {
      // Summed around a closed flat ring, these products give a vector along its normal, whatever
      // corner comes first.
      n += glm::cross(ring[i], ring[(i + 1) % ring.size()]);
      centre += ring[i];
    }
    if (glm::dot(n, centre) < 0) std::reverse(ring.begin(), ring.end());
    for (vec3& v : ring) v = p(v);
    b_.polygon(ring.data(), ring.size(), c_);
  }

 private:
  vec3 p(vec3 v) const { return vec3(m_ * vec4(v, 1)); }
  MeshBuilder& b_;
  glm::mat4 m_;
  Color c_;
};

// With n = 4 the corners fall at 45, 135, 225 and 315 degrees.
float angleOf(int i, int n) {
  // Half a step off zero, so shapes with a multiple of four sides show a flat face forward.
  return (float(i) + 0.5f) * 2 * kPi / float(n);
}

// Corners lie on the ellipse with radii rx and rz, so the flat sides between them run slightly
// inside it.
std::vector<vec3> ring(int n, float rx, float rz, float y) {
  std::vector<vec3> r(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) r[std::size_t(i)] = vec3(rx * std::cos(angleOf(i, n)), y, rz * std::sin(angleOf(i, n)));
  return r;
}

// Joins corner i to corner i, so both rings need the same count and starting angle. Which one is
// higher doesn't matter, as the emitter settles the winding.
void band(Emitter& e, const std::vector<vec3>& lo, const std::vector<vec3>& hi) {
  const std::size_t n = lo.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t j = (i + 1) % n;
    e.quad(lo[i], lo[j], hi[j], hi[i]);
  }
}

void fan(Emitter& e, vec3 pole, const std::vector<vec3>& r) {
  const std::size_t n = r.size();
  for (std::size_t i = 0; i < n; ++i) e.tri(pole, r[i], r[(i + 1) % n]);
}

// A prism or frustum between two rings; a far ring shrunk to a point makes a pyramid or cone.
void frustum(Emitter& e, std::vector<vec3> lo, float taper) {
  std::vector<vec3> hi = lo;
  // The far ring mirrors the near one in height, so the near ring must sit at minus half the
  // height.
  const float y = -lo[0].y;
  const bool point = taper < kPointTaper;
  // A taper of 0.5 brings a corner at x = 1 to x = 0.5.
  for (vec3& v : hi) v = point ? vec3(0, y, 0) : vec3(v.x * taper, y, v.z * taper);
  if (point) {
    fan(e, vec3(0, y, 0), lo);
  } else {
    band(e, lo, hi);
    e.cap(hi);
  }
  e.cap(lo);
}

}  // namespace

// Extents in the shape's own frame, where the asked axis is +Y.
vec3 ownSize(const ShapeParams& s) { return glm::abs(glm::transpose(axisRotation(s.axis)) * s.size); }

namespace {

// Steps from pole to pole: 8 sides give 4 steps and so 3 rings. At least 2, or there would be no
// ring for the fans to use.
int ellipsoidRings(int n) { return std::max(2, n / 2); }
int capsuleCapRings(int n) { return std::max(1, n / 4); }
// The mean of the two radii, but at most half the height. Size (1, 3, 1) gives caps of 0.5; height
// 0.6 would limit them to 0.3.
float capsuleCapHeight(vec3 c) { return std::min(c.y / 2, (c.x + c.z) / 4); }

void ellipsoid(Emitter& e, vec3 c, int n) {
  const int rings = ellipsoidRings(n);
  std::vector<std::vector<vec3>> rs;
  // Skips both ends, where the ring would shrink to a point; the fans close the poles.
  for (int k = 1; k < rings; ++k) {
    float phi = kPi * float(k) / float(rings);
    rs.push_back(ring(n, c.x / 2 * std::sin(phi), c.z / 2 * std::sin(phi), c.y / 2 * std::cos(phi)));
  }
  fan(e, vec3(0, c.y / 2, 0), rs.front());
  for (std::size_t k = 0; k + 1 < rs.size(); ++k) band(e, rs[k + 1], rs[k]);
  fan(e, vec3(0, -c.y / 2, 0), rs.back());
}

void capsule(Emitter& e, vec3 c, int n) {
  const float capH = capsuleCapHeight(c);
  const float body = c.y / 2 - capH;  // half the straight part
  const int caps = capsuleCapRings(n);
  for (int side : {1, -1}) {
    std::vector<vec3> prev;
    // Runs from near the pole to the equator, where the last ring has full width and sits at the
    // end of the straight part.
    for (int k = 1; k <= caps; ++k) {
      float phi = kPi / 2 * float(k) / float(caps);
      auto r = ring(n, c.x / 2 * std::sin(phi), c.z / 2 * std::sin(phi), float(side) * (body + capH * std::cos(phi)));
      if (prev.empty()) {
        fan(e, vec3(0, float(side) * c.y / 2, 0), r);
      } else {
        band(e, r, prev);
      }
      prev = std::move(r);
    }
  }
  // Without a straight part the two caps already meet at the equator, and a band here would have
  // no height.
  if (body > 0) band(e, ring(n, c.x / 2, c.z / 2, -body), ring(n, c.x / 2, c.z / 2, body));
}

}  // namespace

const char* shapeName(Shape s) {
  for (const auto& e : kShapes) {
    if (e.shape == s) return e.name;
  }
  return "?";
}

// On an unknown name `out` keeps its old value.
bool shapeFromName(std::string_view name, Shape& out) {
  for (const auto& e : kShapes) {
    if (name == e.name) {
      out = e.shape;
      return true;
    }
  }
  return false;
}

const char* axisName(Axis a) {
  for (const auto& e : kAxes) {
    if (e.axis == a) return e.name;
  }
  return "?";
}

bool axisFromName(std::string_view name, Axis& out) {
  for (const auto& e : kAxes) {
    if (name == e.name) {
      out = e.axis;
      return true;
    }
  }
  return false;
}

bool shapeIsRound(Shape s) { return s == Shape::Ellipsoid || s == Shape::Cylinder || s == Shape::Cone || s == Shape::Capsule; }

float defaultTaper(Shape s) { return s == Shape::Cone ? 0.f : 1.f; }

// A ring of n corners counts as n - 2 triangles when capped, a fan as n and a band as 2n. With 8
// sides a cylinder has 16 + 6 + 6 = 28, an ellipsoid 8 + 16 + 16 + 8 = 48, and a capsule with a
// straight part 24 + 24 + 16 = 64.
int shapeTriangleCount(const ShapeParams& s) {
  const int n = std::clamp(s.segments, kMinSegments, kMaxSegments);
  const bool point = s.taper < kPointTaper;
  switch (s.shape) {
    case Shape::None: return 0;
    case Shape::Box: return point ? 6 : 12;
    case Shape::Cylinder:
    case Shape::Cone: return point ? 2 * n - 2 : 4 * n - 4;
    case Shape::Ellipsoid: return 2 * n * (ellipsoidRings(n) - 1);
    case Shape::Capsule: {
      const vec3 c = ownSize(s);
      return 2 * (n + 2 * n * (capsuleCapRings(n) - 1)) + (c.y / 2 - capsuleCapHeight(c) > 0 ? 2 * n : 0);
    }
  }
  return 0;
}

void appendShape(MeshBuilder& builder, const ShapeParams& s, const glm::mat4& transform) {
  if (s.shape == Shape::None) return;
  const glm::mat3 r = axisRotation(s.axis);
  const vec3 c = ownSize(s);
  // Points are turned onto the asked axis first, then placed by the caller's transform.
  Emitter e(builder, transform * glm::mat4(r), s.colour);
  // The same clamp as in shapeTriangleCount, so count and mesh agree.
  const int n = std::clamp(s.segments, kMinSegments, kMaxSegments);
  switch (s.shape) {
    case Shape::None: break;
    case Shape::Box: {
      const float x = c.x / 2, z = c.z / 2;
      // Corners go around the edge in order, as the bands and caps need.
      frustum(e, {vec3(-x, -c.y / 2, -z), vec3(x, -c.y / 2, -z), vec3(x, -c.y / 2, z), vec3(-x, -c.y / 2, z)}, s.taper);
      break;
    }
    case Shape::Cylinder:
    case Shape::Cone: frustum(e, ring(n, c.x / 2, c.z / 2, -c.y / 2), s.taper); break;
    case Shape::Ellipsoid: ellipsoid(e, c, n); break;
    case Shape::Capsule: capsule(e, c, n); break;
  }
}

Mesh makeShape(const ShapeParams& s) {
  Mesh m;
  MeshBuilder b(m);
  appendShape(b, s);
  // appendShape leaves finishing to its caller, so several shapes can go into one builder first.
  b.finish();
  return m;
}

Mesh makeBox(vec3 size, Color colour, float taper, Axis axis) {
  // The 4 has no effect: a box ignores its segments.
  return makeShape({Shape::Box, size, 4, axis, taper, colour});
}
Mesh makeEllipsoid(vec3 size, Color colour, int segments, Axis axis) {
  return makeShape({Shape::Ellipsoid, size, segments, axis, 1, colour});
}
Mesh makeCylinder(vec3 size, Color colour, int segments, Axis axis) {
  return makeShape({Shape::Cylinder, size, segments, axis, 1, colour});
}
Mesh makeCone(vec3 size, Color colour, int segments, Axis axis) {
  return makeShape({Shape::Cone, size, segments, axis, 0, colour});
}
Mesh makeCapsule(vec3 size, Color colour, int segments, Axis axis) {
  return makeShape({Shape::Capsule, size, segments, axis, 1, colour});
}

}  // namespace eng
