#include "engine/platform/Random.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {
constexpr uint64_t kMultiplier = 6364136223846793005ull;
// One fixed stream: seeds alone pick the sequence.
constexpr uint64_t kIncrement = 1442695040888963407ull;
constexpr float kMaxFloatBits = 16777215.0f;  // 2^24 - 1: every float step is exact
}  // namespace

Random::Random(uint64_t seed) { this->seed(seed); }

void Random::seed(uint64_t seed) {
  state_ = 0;
  next();
  state_ += seed;
  next();
}

uint32_t Random::next() {
  const uint64_t old = state_;
  state_ = old * kMultiplier + kIncrement;
  const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Random::value() { return static_cast<float>(next() >> 8) / kMaxFloatBits; }

float Random::range(float min, float max) {
  const float lo = std::min(min, max);
  const float hi = std::max(min, max);
  const float t = value();
  // Weighted sum rather than lo + (hi - lo) * t: the difference can overflow for huge bounds.
  const float r = lo * (1.0f - t) + hi * t;
  return std::clamp(r, lo, hi);
}

int Random::range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  const auto span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
  // Rejecting the few values below 2^32 mod span keeps every result equally likely.
  const uint32_t threshold = (0u - span) % span;
  uint32_t r = next();
  while (r < threshold) r = next();
  return static_cast<int>(static_cast<int64_t>(min) + r % span);
}

// Rejection sampling uses only +, * and compares, so it is bit-exact everywhere (sin/cos are not).
// Coordinates are drawn one statement each: argument evaluation order is up to the compiler,
// and g++ and clang really do draw them in opposite orders.
glm::vec2 Random::insideUnitCircle() {
  for (;;) {
    const float x = value() * 2.0f - 1.0f;
    const float y = value() * 2.0f - 1.0f;
    if (x * x + y * y <= 1.0f) return {x, y};
  }
}

glm::vec3 Random::insideUnitSphere() {
  for (;;) {
    const float x = value() * 2.0f - 1.0f;
    const float y = value() * 2.0f - 1.0f;
    const float z = value() * 2.0f - 1.0f;
    if (x * x + y * y + z * z <= 1.0f) return {x, y, z};
  }
}

glm::vec3 Random::onUnitSphere() {
  for (;;) {
    const glm::vec3 p = insideUnitSphere();
    const float len2 = p.x * p.x + p.y * p.y + p.z * p.z;
    // Points near the centre have no reliable direction.
    if (len2 > 1e-6f) return p / std::sqrt(len2);
  }
}

}  // namespace eng
