/*
 * Answers height and coverage queries for a heightfield and describes it as a collision shape.
 * Both queries bring the world point into the terrain's unrotated frame, measured from its corner;
 * heights come from whichever samples samples() picks.
 */
#include "engine/physics/TerrainCollider.h"

#include <cmath>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"

namespace eng {

TIDEMAW_COMPONENT(TerrainCollider) {
  d.inherit<Collider>();
  d.field("terrain", &TerrainCollider::terrain);
  d.field("size", &TerrainCollider::size);
  d.field("columns", &TerrainCollider::columns);
  d.field("rows", &TerrainCollider::rows);
  d.field("heights", &TerrainCollider::heights);
}

TerrainSamples TerrainCollider::samples() const {
  if (terrain) return terrain->samples();
  return {columns, rows, heights};
}

float TerrainCollider::heightAt(vec3 p) const {
  const TerrainSamples s = samples();
  const Transform& t = transform();
  const vec3 scale = glm::abs(t.lossyScale());
  const vec3 extent = size * scale;
  // Rotation is undone but scale is not divided out, so local stays in world lengths and compares
  // directly with extent.
  const vec3 local = glm::inverse(t.rotation()) * (p - t.position()) - center * scale;
  // With extent.x 200 and 5 columns, local.x 50 gives column 1. A flat axis uses 0 to avoid
  // dividing by zero.
  const float u = extent.x > 0 ? local.x / extent.x * float(s.columns - 1) : 0;
  const float v = extent.z > 0 ? local.z / extent.z * float(s.rows - 1) : 0;
  const float h = s.sample(u, v) * extent.y;
  return (t.position() + t.rotation() * (vec3(local.x, h, local.z) + center * scale)).y;
}

bool TerrainCollider::covers(vec3 p) const {
  const Transform& t = transform();
  const vec3 scale = glm::abs(t.lossyScale());
  const vec3 extent = size * scale;
  const vec3 local = glm::inverse(t.rotation()) * (p - t.position()) - center * scale;
  return local.x >= 0 && local.x <= extent.x && local.z >= 0 && local.z <= extent.z;
}

ShapeDesc TerrainCollider::shapeDesc() const {
  const TerrainSamples s = samples();
  ShapeDesc d;
  d.type = ShapeType::Terrain;
  d.center = center;
  d.size = size;
  d.columns = s.columns;
  d.rows = s.rows;
  // Points into the asset's or this component's own heights without copying, so that storage must
  // outlive the use of the description.
  d.data = s.heights.data();
  d.count = s.heights.size();
  d.version = version_;
  return d;
}

}  // namespace eng
