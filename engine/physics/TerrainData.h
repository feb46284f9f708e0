#pragma once
// Height samples of a terrain: content/terrain/NAME.json holds
//   {"columns": C, "rows": R, "heights": [R rows of C numbers]}
// row r lies at z = r / (R - 1) of the terrain's length, column c at x = c / (C - 1) of its
// width; a height of 1 is the terrain's full height (TerrainCollider.size.y).
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace eng {

// A view of samples, wherever they are kept.
struct TerrainSamples {
  int columns = 0, rows = 0;
  std::span<const float> heights;  // rows * columns, row by row

  // Empty when the samples make a terrain, else what is wrong with them.
  std::string problem() const;
  // Height at fractional column u and row v (clamped to the grid), interpolated over the
  // same two triangles per cell as the collision shape.
  float sample(float u, float v) const;
};

struct TerrainData {
  int columns = 0, rows = 0;
  std::vector<float> heights;

  TerrainSamples samples() const { return {columns, rows, heights}; }
  static std::shared_ptr<const TerrainData> load(const std::filesystem::path& file, std::string& error);
};

}  // namespace eng
