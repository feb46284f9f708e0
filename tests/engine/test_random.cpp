#include "engine/platform/Random.h"

#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr int kDraws = 40000;

std::vector<float> values(eng::Random& r, int n) {
  std::vector<float> out;
  for (int i = 0; i < n; ++i) out.push_back(r.value());
  return out;
}

TEST(Random, SameSeedGivesSameSequenceAndReseedRestarts) {
  eng::Random a(42), b(42);
  const auto first = values(a, 100);
  EXPECT_EQ(first, values(b, 100));
  a.seed(42);
  EXPECT_EQ(first, values(a, 100));
}

TEST(Random, DifferentSeedsDiffer) {
  for (uint64_t seed : {0ull, 2ull, 3ull, 1ull << 40, ~0ull}) {
    eng::Random a(1), b(seed);
    EXPECT_NE(values(a, 16), values(b, 16)) << "seed " << seed;
  }
}

// FNV-1a over the bit patterns of many draws: one number that changes if any draw does.
template <typename Draw>
uint32_t fingerprint(Draw draw) {
  eng::Random r(7);
  uint32_t h = 2166136261u;
  for (int i = 0; i < 1000; ++i) {
    for (float f : draw(r)) {
      uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      h = (h ^ bits) * 16777619u;
    }
  }
  return h;
}

// Recordings and headless dumps replay against these exact numbers, on every compiler and CPU.
// A failure here means the generator changed (breaking saved replays) or the build lets the
// compiler fuse multiply-adds, which rounds differently per machine (keep -ffp-contract=off).
TEST(Random, DrawsArePinnedBitForBit) {
  using V = std::vector<float>;
  struct Case { const char* what; uint32_t expected, actual; };
  const Case cases[] = {
      {"value", 0x865f65ddu, fingerprint([](eng::Random& r) { return V{r.value()}; })},
      {"float range", 0x36d462edu, fingerprint([](eng::Random& r) { return V{r.range(-3.5f, 7.25f)}; })},
      {"int range", 0x65cf6ae5u, fingerprint([](eng::Random& r) { return V{float(r.range(-1000, 1000))}; })},
      {"circle", 0x05113287u, fingerprint([](eng::Random& r) { auto p = r.insideUnitCircle(); return V{p.x, p.y}; })},
      {"on sphere", 0x8861805du, fingerprint([](eng::Random& r) { auto p = r.onUnitSphere(); return V{p.x, p.y, p.z}; })},
      {"in sphere", 0xa48bfa6bu, fingerprint([](eng::Random& r) { auto p = r.insideUnitSphere(); return V{p.x, p.y, p.z}; })},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what << ": 0x" << std::hex << c.actual;
}

TEST(Random, ValueCoversTheUnitIntervalEvenly) {
  eng::Random r(5);
  std::array<int, 10> buckets{};
  for (int i = 0; i < kDraws; ++i) {
    const float v = r.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    ++buckets[std::min(int(v * 10), 9)];
  }
  for (int count : buckets) EXPECT_NEAR(count, kDraws / 10, kDraws / 50);
}

TEST(Random, IntRangeStaysInsideAndHitsEveryValue) {
  struct Case { int min, max, expectDistinct; };
  const Case cases[] = {
      {0, 10, 10}, {-5, 5, 10}, {3, 4, 1}, {-2, -1, 1},
      {5, 5, 1},  // empty: always min
      {7, 3, 1},  // reversed: always min
      {INT_MIN, INT_MAX, -1}, {INT_MAX - 1, INT_MAX, 1},
  };
  for (const Case& c : cases) {
    eng::Random r(11);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
      const int v = r.range(c.min, c.max);
      if (c.max <= c.min) {
        ASSERT_EQ(v, c.min) << c.min << ".." << c.max;
      } else {
        ASSERT_GE(v, c.min) << c.min << ".." << c.max;
        ASSERT_LT(v, c.max) << c.min << ".." << c.max;
      }
      seen.insert(v);
    }
    if (c.expectDistinct > 0) {
      EXPECT_EQ(int(seen.size()), c.expectDistinct) << c.min << ".." << c.max;
    } else {
      EXPECT_GT(seen.size(), 1900u) << "a full-width range should rarely repeat";
    }
  }
}

TEST(Random, FloatRangeStaysBetweenTheBounds) {
  struct Case { float a, b; };
  const Case cases[] = {
      {0.0f, 1.0f}, {-2.0f, 3.0f}, {5.0f, 5.0f}, {3.0f, -1.0f},
      {-FLT_MAX, FLT_MAX}, {1e-30f, 2e-30f}, {-0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    eng::Random r(13);
    const float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
    float seenLo = hi, seenHi = lo;
    for (int i = 0; i < 5000; ++i) {
      const float v = r.range(c.a, c.b);
      ASSERT_TRUE(std::isfinite(v)) << c.a << ".." << c.b;
      ASSERT_GE(v, lo) << c.a << ".." << c.b;
      ASSERT_LE(v, hi) << c.a << ".." << c.b;
      seenLo = std::min(seenLo, v);
      seenHi = std::max(seenHi, v);
    }
    // Draws should spread over the whole range, not collapse to one end.
    EXPECT_LE(seenLo - lo, (hi - lo) * 0.01f) << c.a << ".." << c.b;
    EXPECT_LE(hi - seenHi, (hi - lo) * 0.01f) << c.a << ".." << c.b;
  }
}

TEST(Random, InsideUnitCircleIsUniformOverTheDisc) {
  eng::Random r(17);
  std::array<int, 4> quadrants{};
  int inner = 0;
  for (int i = 0; i < kDraws; ++i) {
    const glm::vec2 p = r.insideUnitCircle();
    ASSERT_LE(glm::length(p), 1.0f + 1e-6f);
    ++quadrants[(p.x < 0) * 2 + (p.y < 0)];
    inner += glm::length(p) < 0.5f;
  }
  for (int q : quadrants) EXPECT_NEAR(q, kDraws / 4, kDraws / 40);
  // Uniform over the area puts a quarter inside half the radius (uniform radius would give half).
  EXPECT_NEAR(inner, kDraws / 4, kDraws / 40);
}

TEST(Random, OnUnitSphereIsUniformOverTheSurface) {
  eng::Random r(19);
  std::array<int, 8> octants{};
  int cap = 0, nearAxis = 0;
  for (int i = 0; i < kDraws; ++i) {
    const glm::vec3 p = r.onUnitSphere();
    ASSERT_NEAR(glm::length(p), 1.0f, 1e-5f);
    ++octants[(p.x < 0) * 4 + (p.y < 0) * 2 + (p.z < 0)];
    cap += p.z > 0.5f;  // a cap of height 0.5 holds a quarter of the sphere's area
    nearAxis += std::fabs(p.x) > 0.9f;  // two caps of height 0.1: a tenth; normalised cubes undershoot
  }
  for (int o : octants) EXPECT_NEAR(o, kDraws / 8, kDraws / 80);
  EXPECT_NEAR(cap, kDraws / 4, kDraws / 40);
  EXPECT_NEAR(nearAxis, kDraws / 10, kDraws / 100);
}

TEST(Random, InsideUnitSphereIsUniformOverTheBall) {
  eng::Random r(23);
  std::array<int, 8> octants{};
  int inner = 0;
  for (int i = 0; i < kDraws; ++i) {
    const glm::vec3 p = r.insideUnitSphere();
    ASSERT_LE(glm::length(p), 1.0f + 1e-6f);
    ++octants[(p.x < 0) * 4 + (p.y < 0) * 2 + (p.z < 0)];
    inner += glm::length(p) < 0.5f;  // an eighth of the volume
  }
  for (int o : octants) EXPECT_NEAR(o, kDraws / 8, kDraws / 80);
  EXPECT_NEAR(inner, kDraws / 8, kDraws / 80);
}

}  // namespace
