/*
 * Turns a collider's shape description into a Bullet collision shape with the world scale already
 * baked in, so the transforms placed on it later carry no scale. buildShape rejects a non-finite
 * scale or centre, then picks one builder by shape type. Each builder checks its scaled sizes or
 * data first and either returns a BuiltShape or writes a reason into `problem` and returns null.
 * Mesh and terrain results also own the arrays that Bullet reads through raw pointers, and are
 * flagged concave, which makes the world move a body holding them as kinematic.
 */
#include "engine/physics/PhysicsShapes.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/MeshCollider.h"
#include "engine/physics/TerrainCollider.h"

namespace eng::detail {

namespace {

// The absolute value lets a mirrored scale through: size 2 at scale -3 gives a half extent of 3. A
// zero on one axis is refused.
std::unique_ptr<BuiltShape> box(const ShapeDesc& d, vec3 scale, std::string& problem) {
  const vec3 half = glm::abs(d.size * scale) * 0.5f;
  if (!finite(half) || half.x <= 0 || half.y <= 0 || half.z <= 0) {
    problem = "box size must be above 0 on every axis";
    return nullptr;
  }
  auto s = std::make_unique<BuiltShape>();
  auto shape = std::make_unique<btBoxShape>(bt(half));
  // The margin sits inside a box; keep it small beside thin boxes.
  shape->setMargin(std::min(0.04f, 0.25f * std::min({half.x, half.y, half.z})));
  s->shape = std::move(shape);
  return s;
}

std::unique_ptr<BuiltShape> sphere(const ShapeDesc& d, vec3 scale, std::string& problem) {
  const vec3 a = glm::abs(scale);
  // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 2, 3) gives 1.5.
  const float r = d.radius * std::max({a.x, a.y, a.z});
  if (!std::isfinite(r) || r <= 0) {
    problem = "sphere radius must be above 0";
    return nullptr;
  }
  auto s = std::make_unique<BuiltShape>();
  s->shape = std::make_unique<btSphereShape>(r);
  return s;
}

std::unique_ptr<BuiltShape> capsule(const ShapeDesc& d, vec3 scale, std::string& problem) {
  const vec3 a = glm::abs(scale);
  // Clamped so that exactly one of the three constructors below runs; an axis of 5 becomes 2.
  const int axis = std::clamp(d.axis, 0, 2);
  const float across = std::max(a[(axis + 1) % 3], a[(axis + 2) % 3]);
  const float r = d.radius * across, h = d.height * a[axis];
  if (!std::isfinite(r) || !std::isfinite(h) || r <= 0) {
    problem = "capsule radius must be above 0";
    return nullptr;
  }
  // Height counts the round caps, while Bullet wants only the straight part: height 2 with radius
  // 0.5 leaves 1. A height under twice the radius leaves 0, a plain ball.
  const float cylinder = std::max(0.f, h - 2 * r);
  auto s = std::make_unique<BuiltShape>();
  if (axis == 0) s->shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
  if (axis == 1) s->shape = std::make_unique<btCapsuleShape>(r, cylinder);
  if (axis == 2) s->shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
  return s;
}

std::unique_ptr<BuiltShape> mesh(const MeshCollider& m, vec3 scale, std::string& problem) {
  if (m.vertices.empty() || m.triangles.empty()) {
    problem = "mesh has no triangles";
    return nullptr;
  }
  if (m.triangles.size() % 3 != 0) {
    problem = "mesh triangle list is not a multiple of 3 indices";
    return nullptr;
  }
  // Bullet looks vertices up by these indices without checking them, so a bad one must stop here.
  for (int i : m.triangles) {
    if (i < 0 || std::size_t(i) >= m.vertices.size()) {
      problem = "mesh triangle index " + std::to_string(i) + " is out of range";
      return nullptr;
    }
  }
  auto s = std::make_unique<BuiltShape>();
  s->concave = true;
  s->vertices.reserve(m.vertices.size() * 3);
  for (vec3 v : m.vertices) {
    const vec3 w = v * scale;
    if (!finite(w)) {
      problem = "mesh vertex is not a finite point";
      return nullptr;
    }
    s->vertices.insert(s->vertices.end(), {w.x, w.y, w.z});
  }
  s->indices = m.triangles;
  // Bullet keeps these pointers rather than copying, so both arrays must stay unresized for as
  // long as the shape lives.
  s->mesh = std::make_unique<btTriangleIndexVertexArray>(int(s->indices.size() / 3), s->indices.data(), int(3 * sizeof(int)),
                                                         int(m.vertices.size()), s->vertices.data(), int(3 * sizeof(btScalar)));
  s->shape = std::make_unique<btBvhTriangleMeshShape>(s->mesh.get(), true, true);
  return s;
}

std::unique_ptr<BuiltShape> terrain(const TerrainCollider& t, const ShapeDesc& d, vec3 scale, std::string& problem) {
  const TerrainSamples samples = t.samples();
  problem = samples.problem();
  if (!problem.empty()) return nullptr;
  const vec3 extent = glm::abs(d.size * scale);
  // Zero height is allowed, giving flat ground; width and length are divisors of the grid and must
  // be positive.
  if (!finite(extent) || extent.x <= 0 || extent.z <= 0 || extent.y < 0) {
    problem = "terrain size must be above 0 in width and length";
    return nullptr;
  }
  auto s = std::make_unique<BuiltShape>();
  s->concave = true;
  s->heights.resize(samples.heights.size());
  // Reversed limits, so the first sample sets both.
  float lo = std::numeric_limits<float>::max(), hi = -lo;
  for (std::size_t i = 0; i < samples.heights.size(); ++i) {
    s->heights[i] = samples.heights[i] * extent.y;
    lo = std::min(lo, s->heights[i]);
    hi = std::max(hi, s->heights[i]);
  }
  auto shape = std::make_unique<btHeightfieldTerrainShape>(samples.columns, samples.rows, s->heights.data(), lo, hi, 1, false);
  // Heights are already scaled, hence 1 for y. Samples sit on cell corners: 5 columns across a
  // width of 8 make 4 cells of 2.
  shape->setLocalScaling(btVector3(extent.x / float(samples.columns - 1), 1, extent.z / float(samples.rows - 1)));
  shape->buildAccelerator();
  // Bullet centres a heightfield on its middle, heights included.
  s->offset = vec3(extent.x * 0.5f, (lo + hi) * 0.5f, extent.z * 0.5f);
  s->shape = std::move(shape);
  return s;
}

}  // namespace

// The centre is only checked here, not applied: callers add the scaled centre and the shape's own
// offset when placing it.
std::unique_ptr<BuiltShape> buildShape(const Collider& c, const ShapeDesc& d, vec3 scale, std::string& problem) {
  problem.clear();
  if (!finite(scale) || !finite(d.center)) {
    problem = "scale or centre is not finite";
    return nullptr;
  }
  switch (d.type) {
    case ShapeType::Box:
      return box(d, scale, problem);
    case ShapeType::Sphere:
      return sphere(d, scale, problem);
    case ShapeType::Capsule:
      return capsule(d, scale, problem);
    case ShapeType::Mesh:
      if (auto* m = dynamic_cast<const MeshCollider*>(&c)) return mesh(*m, scale, problem);
      break;
    case ShapeType::Terrain:
      if (auto* t = dynamic_cast<const TerrainCollider*>(&c)) return terrain(*t, d, scale, problem);
      break;
  }
  // Also reached when the type says mesh or terrain but the collider is not of that class.
  problem = "unknown shape";
  return nullptr;
}

}  // namespace eng::detail
