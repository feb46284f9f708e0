/*
 * Loads terrain samples from JSON, checks them and interpolates heights between them. load()
 * checks the structure and ranges first, then leaves the sample count and finiteness to problem(),
 * so inline and loaded samples can be held to the same rules.
 */
#include "engine/physics/TerrainData.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"

namespace eng {

std::string TerrainSamples::problem() const {
  if (columns < 2 || rows < 2) return "a terrain needs at least 2 columns and 2 rows";
  // Widened before multiplying, since 65536 x 65536 would overflow an int. Past this check the
  // product fits an int again, as the message below needs.
  if (int64_t(columns) * rows > (int64_t(1) << 26)) return "a terrain has at most 2^26 samples";
  if (heights.size() != std::size_t(columns) * std::size_t(rows)) {
    return "expected " + std::to_string(columns * rows) + " heights (columns x rows), got " + std::to_string(heights.size());
  }
  for (float h : heights) {
    if (!std::isfinite(h)) return "a height is not a finite number";
  }
  return {};
}

float TerrainSamples::sample(float u, float v) const {
  // Samples that don't form a grid read as height 0 instead of being indexed out of bounds.
  if (columns < 2 || rows < 2 || heights.size() != std::size_t(columns) * std::size_t(rows)) return 0;
  u = std::clamp(u, 0.f, float(columns - 1));
  v = std::clamp(v, 0.f, float(rows - 1));
  // The cell index stops one short of the last sample so that x + 1 and z + 1 exist. With 5
  // columns, u = 4 gives x = 3 and fu = 1.
  const int x = std::min(int(u), columns - 2), z = std::min(int(v), rows - 2);
  const float fu = u - float(x), fv = v - float(z);
  auto h = [&](int cx, int cz) { return heights[std::size_t(cz) * columns + cx]; };
  // Bullet splits each cell along the diagonal from (x+1, z) to (x, z+1).
  if (fu + fv <= 1) return h(x, z) + fu * (h(x + 1, z) - h(x, z)) + fv * (h(x, z + 1) - h(x, z));
  // The far triangle is measured back from corner (x+1, z+1). With fu = fv = 0.75 and heights 4
  // there, 2 at (x, z+1) and 0 at (x+1, z), the result is 4 - 0.5 - 1 = 2.5.
  return h(x + 1, z + 1) + (1 - fu) * (h(x, z + 1) - h(x + 1, z + 1)) + (1 - fv) * (h(x + 1, z) - h(x + 1, z + 1));
}

std::shared_ptr<const TerrainData> TerrainData::load(const std::filesystem::path& file, std::string& error) {
  nlohmann::json j;
  if (!readJsonFile(file, j, error)) return nullptr;
  auto fail = [&](const std::string& what) {
    error = file.string() + ": " + what;
    return nullptr;
  };
  if (!j.is_object()) return fail("expected {\"columns\": C, \"rows\": R, \"heights\": [...]}");
  for (const auto& [key, value] : j.items()) {
    // A misspelt key is reported by name instead of being silently ignored.
    if (key != "columns" && key != "rows" && key != "heights") return fail("unknown key \"" + key + "\"");
  }
  if (!j.contains("columns") || !j["columns"].is_number_integer() || !j.contains("rows") || !j["rows"].is_number_integer()) {
    return fail("\"columns\" and \"rows\" are whole numbers");
  }
  if (!j.contains("heights") || !j["heights"].is_array()) return fail("\"heights\" is a list of numbers");
  auto t = std::make_shared<TerrainData>();
  // An integer that jsonInteger cannot deliver becomes 0 and fails the range check below, before
  // anything is narrowed to int.
  const int64_t columns = jsonInteger(j["columns"]).value_or(0), rows = jsonInteger(j["rows"]).value_or(0);
  if (columns < 2 || rows < 2 || columns > (1 << 16) || rows > (1 << 16)) return fail("columns and rows are between 2 and 65536");
  t->columns = int(columns);
  t->rows = int(rows);
  t->heights.reserve(j["heights"].size());
  for (const auto& h : j["heights"]) {
    if (!h.is_number()) return fail("a height is not a number");
    t->heights.push_back(h.get<float>());
  }
  if (std::string p = t->samples().problem(); !p.empty()) return fail(p);
  return t;
}

}  // namespace eng
