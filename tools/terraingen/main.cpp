// Draws the play scene's savanna as height samples, and scatters its trees, bushes and rocks
// on them. Shapes and rules, not hand-typed numbers: the same seed gives the same land.
//
//   tidemaw_terraingen terrain OUT.json        height samples for content/terrain/
//   tidemaw_terraingen props OUT.json          acacias and rocks as scene objects, standing on the ground
//   tidemaw_terraingen height X Z              ground height at a world point (for placing by hand)
//   tidemaw_terraingen check FILE.json         fails when the samples there are not these (a test)
//
// The terrain object sits at its corner (kOrigin) and spans kSize; keep the scene's
// TerrainCollider in step with these numbers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr float kOriginX = -200, kOriginZ = -200;
constexpr float kWidth = 400, kDepth = 400, kHeight = 20;
constexpr int kColumns = 81, kRows = 81;
constexpr float kWaterLevel = 2.4f;  // every pool's surface, metres
constexpr float kPlain = 6.6f;       // the green plain's height

struct Pool {
  float x, z, radius;  // radius: where the bank meets the water
};
// Near the start (ahead and to the right), far west and far south-east.
constexpr Pool kPools[] = {{28, 32, 15}, {-78, 72, 20}, {72, -84, 16}};

struct Hill {
  float x, z, radius, height;
};
// The dry uplands: a broad plateau to the north-east, a hill to the south-west, a western ridge.
constexpr Hill kHills[] = {{118, 112, 84, 10.5f}, {-118, -112, 64, 9.0f}, {-150, 30, 44, 7.0f}, {-150, 80, 36, 5.0f},
                           {10, 150, 40, 4.0f},   {140, -10, 34, 4.0f}};

constexpr float kStartX = 0, kStartZ = -14;  // where the player crocodile begins

float smoothstep(float a, float b, float x) {
  const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Value noise from a hash of the lattice point: the same everywhere, no library.
float lattice(int x, int z, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(z) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

float valueNoise(float x, float z, uint32_t seed) {
  const int ix = int(std::floor(x)), iz = int(std::floor(z));
  const float fx = x - float(ix), fz = z - float(iz);
  const float sx = fx * fx * (3 - 2 * fx), sz = fz * fz * (3 - 2 * fz);
  const float a = lattice(ix, iz, seed), b = lattice(ix + 1, iz, seed);
  const float c = lattice(ix, iz + 1, seed), d = lattice(ix + 1, iz + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sz;
}

float rolling(float x, float z) {
  float sum = 0, amp = 1, freq = 1.0f / 90, norm = 0;
  for (int o = 0; o < 3; ++o) {
    sum += amp * (valueNoise(x * freq, z * freq, 7 + uint32_t(o)) - 0.5f);
    norm += amp;
    amp *= 0.45f;
    freq *= 2.1f;
  }
  return sum / norm * 2;  // about -1..1
}

// Height in metres at a world point, before sampling.
float landHeight(float x, float z) {
  float h = kPlain + 1.4f * rolling(x, z);
  for (const Hill& hill : kHills) {
    const float d = std::hypot(x - hill.x, z - hill.z);
    h += hill.height * (1 - smoothstep(0.25f * hill.radius, hill.radius, d));
  }
  // Dry hills close the land in, so the edge is a skyline rather than a cliff.
  const float edge = std::min({x - kOriginX, kOriginX + kWidth - x, z - kOriginZ, kOriginZ + kDepth - z});
  h += 10.5f * (1 - smoothstep(4, 46, edge));
  // The pools: a flat muddy floor, banks that rise to the plain; the bank meets the water at
  // the pool's radius whatever the land around it.
  for (const Pool& p : kPools) {
    const float d = std::hypot(x - p.x, z - p.z);
    const float w = 1 - smoothstep(0.55f * p.radius, 1.9f * p.radius, d);
    h = h * (1 - w) + 0.9f * w;
  }
  return std::clamp(h, 0.0f, kHeight * 0.98f);
}

struct Grid {
  std::vector<float> heights = std::vector<float>(std::size_t(kColumns) * kRows);
  Grid() {
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const float x = kOriginX + kWidth * float(c) / float(kColumns - 1);
        const float z = kOriginZ + kDepth * float(r) / float(kRows - 1);
        // Rounded as written, so placements read the very samples the game loads.
        heights[std::size_t(r) * kColumns + c] = std::round(landHeight(x, z) / kHeight * 10000) / 10000;
      }
    }
  }
  float at(int c, int r) const {
    return heights[std::size_t(std::clamp(r, 0, kRows - 1)) * kColumns + std::size_t(std::clamp(c, 0, kColumns - 1))];
  }
  // World height on the same two triangles per cell as the collision shape: the diagonal runs
  // from (c + 1, r) to (c, r + 1).
  float ground(float x, float z) const {
    const float u = std::clamp((x - kOriginX) / kWidth * float(kColumns - 1), 0.0f, float(kColumns - 1));
    const float v = std::clamp((z - kOriginZ) / kDepth * float(kRows - 1), 0.0f, float(kRows - 1));
    const int c = std::min(int(u), kColumns - 2), r = std::min(int(v), kRows - 2);
    const float fu = u - float(c), fv = v - float(r);
    const float h00 = at(c, r), h10 = at(c + 1, r), h01 = at(c, r + 1), h11 = at(c + 1, r + 1);
    const float h = fu + fv <= 1 ? h00 + (h10 - h00) * fu + (h01 - h00) * fv : h11 + (h01 - h11) * (1 - fu) + (h10 - h11) * (1 - fv);
    return h * kHeight;
  }
  float slope(float x, float z) const {  // rise over run, steepest of the two axes
    const float e = 2;
    return std::max(std::abs(ground(x + e, z) - ground(x - e, z)), std::abs(ground(x, z + e) - ground(x, z - e))) / (2 * e);
  }
};

struct Rng {  // a small LCG: placements must not change with the standard library
  uint64_t s;
  float next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return float((s >> 40) & 0xFFFFFF) / float(0x1000000);
  }
  float range(float a, float b) { return a + (b - a) * next(); }
};

std::string readFile(const char* path) {
  std::string text;
  if (FILE* f = std::fopen(path, "rb")) {
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

bool writeFile(const char* path, const std::string& text) {
  FILE* f = std::fopen(path, "wb");
  if (!f) {
    std::fprintf(stderr, "tidemaw_terraingen: cannot write %s\n", path);
    return false;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

std::string num(float v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, double(v));
  std::string s = buf;
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);  // no "-0.00"
  return s;
}

std::string terrainJson(const Grid& g) {
  std::string out = "{ \"columns\": " + std::to_string(kColumns) + ", \"rows\": " + std::to_string(kRows) + ", \"heights\": [\n";
  for (int r = 0; r < kRows; ++r) {
    out += "  ";
    for (int c = 0; c < kColumns; ++c) {
      out += num(g.at(c, r), 4);
      if (c + 1 < kColumns || r + 1 < kRows) out += ",";
    }
    out += "\n";
  }
  out += "] }\n";
  return out;
}

struct Placed {
  float x, z, radius;
};

struct Kind {
  const char* name;   // object name stem
  const char* model;  // content/models
  int count;
  float spacing;                 // from anything placed before
  float minHeight, maxHeight;    // metres of ground
  float maxSlope;
  float minScale, maxScale;
  float sink;                    // metres pushed into the ground, times the scale
  float nearPools;               // share placed in a ring round the pools
  const char* collider;          // a component entry for the object, or empty
  const char* children;          // child entries, or empty
};

// Trees stand on the plain, rocks gather on the dry uplands and by the banks; nothing in the
// water or on the player's first steps. Bushes, grass and stones have no colliders and are
// scattered by the scene's Vegetation instead.
const Kind kKinds[] = {
    {"Acacia", "acacia", 46, 14, 4.0f, 14.0f, 0.22f, 0.8f, 1.25f, 0.05f, 0.15f,
     R"({ "type": "CapsuleCollider", "radius": 0.3, "height": 3.4, "center": [0, 1.7, 0] })",
     // The canopy stops only the camera's rays (layer "Canopy" meets no body).
     R"({ "name": "Canopy", "layer": "Canopy", "components": [ { "type": "BoxCollider", "size": [6.6, 1.6, 5.6], "center": [0.3, 5.5, 0] } ] })"},
    {"Rock", "rock", 40, 6, 3.5f, 18.5f, 0.5f, 0.6f, 1.9f, 0.12f, 0.15f,
     R"({ "type": "BoxCollider", "size": [1.3, 0.8, 1.0], "center": [0, 0.4, 0] })", ""},
};

std::string propsJson(const Grid& g) {
  Rng rng{20240611};
  std::vector<Placed> placed;
  std::string out = "[\n";
  bool first = true;
  for (const Kind& k : kKinds) {
    int made = 0;
    for (int attempt = 0; made < k.count && attempt < k.count * 400; ++attempt) {
      float x, z;
      if (rng.next() < k.nearPools) {
        const Pool& p = kPools[std::min(int(rng.next() * 3), 2)];
        const float a = rng.range(0, 6.2831853f), d = p.radius * rng.range(1.35f, 2.6f);
        x = p.x + std::cos(a) * d;
        z = p.z + std::sin(a) * d;
      } else {
        x = rng.range(kOriginX + 30, kOriginX + kWidth - 30);
        z = rng.range(kOriginZ + 30, kOriginZ + kDepth - 30);
      }
      const float y = g.ground(x, z);
      if (y < k.minHeight || y > k.maxHeight || g.slope(x, z) > k.maxSlope) continue;
      if (std::hypot(x - kStartX, z - kStartZ) < 16) continue;
      bool inWater = false;
      for (const Pool& p : kPools) inWater |= std::hypot(x - p.x, z - p.z) < p.radius * 1.15f;
      if (inWater) continue;
      bool crowded = false;
      for (const Placed& o : placed) crowded |= std::hypot(x - o.x, z - o.z) < std::max(k.spacing, o.radius);
      if (crowded) continue;
      placed.push_back({x, z, k.spacing});
      ++made;
      const float scale = rng.range(k.minScale, k.maxScale), yaw = rng.range(0, 360);
      out += first ? "" : ",\n";
      first = false;
      out += "  { \"name\": \"" + std::string(k.name) + " (" + std::to_string(made) + ")\", \"position\": [" + num(x, 2) +
             ", " + num(y - k.sink * scale, 3) + ", " + num(z, 2) + "], \"rotation\": [0, " + num(yaw, 0) +
             ", 0], \"scale\": " + num(scale, 2) + ",\n    \"components\": [ { \"type\": \"Model\", \"model\": \"" + k.model +
             "\" }" + (k.collider[0] ? std::string(", ") + k.collider : std::string()) + " ]" +
             (k.children[0] ? std::string(",\n    \"children\": [ ") + k.children + " ]" : std::string()) + " }";
    }
    if (made < k.count) std::fprintf(stderr, "tidemaw_terraingen: only %d of %d %s found room\n", made, k.count, k.name);
  }
  out += "\n]\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  const Grid grid;
  if (mode == "terrain" && argc == 3) return writeFile(argv[2], terrainJson(grid)) ? 0 : 1;
  if (mode == "props" && argc == 3) return writeFile(argv[2], propsJson(grid)) ? 0 : 1;
  if (mode == "check" && argc == 3) {
    if (readFile(argv[2]) == terrainJson(grid)) return 0;
    std::fprintf(stderr, "tidemaw_terraingen: %s is not what tools/terraingen draws; run: tidemaw_terraingen terrain %s\n", argv[2],
                 argv[2]);
    return 1;
  }
  if (mode == "height" && argc == 4) {
    std::printf("%.3f\n", double(grid.ground(std::strtof(argv[2], nullptr), std::strtof(argv[3], nullptr))));
    return 0;
  }
  std::fprintf(stderr,
               "usage: tidemaw_terraingen terrain OUT.json | props OUT.json | height X Z | check FILE.json\n"
               "  water level %.2f m; terrain corner (%g, 0, %g), size (%g, %g, %g), %d x %d samples\n",
               double(kWaterLevel), double(kOriginX), double(kOriginZ), double(kWidth), double(kHeight), double(kDepth),
               kColumns, kRows);
  return 2;
}
