#pragma once
// A heightfield. The object's position is the terrain's corner: it spans +X by size.x and
// +Z by size.z, and its heights run from 0 to size.y. Samples come from a terrain asset
// (content/terrain/NAME.json) or, without one, from the inline fields.
#include <vector>

#include "engine/core/Asset.h"
#include "engine/physics/Collider.h"
#include "engine/physics/TerrainData.h"

namespace eng {

class TerrainCollider : public Collider {
 public:
  Asset<TerrainData> terrain;
  vec3 size{100, 10, 100};
  int columns = 0, rows = 0;
  std::vector<float> heights;

  // The samples in use: the asset's if set, else the inline ones.
  TerrainSamples samples() const;
  // World height of the surface straight under (or over) a world point; the terrain's
  // rotation about X and Z is not taken into account.
  float heightAt(vec3 worldPoint) const;
  // Whether a world point lies over (or under) the terrain's extent.
  bool covers(vec3 worldPoint) const;
  // Call after editing the inline samples in place.
  void markChanged() { ++version_; }

  ShapeDesc shapeDesc() const override;

 private:
  uint64_t version_ = 0;
};

}  // namespace eng
