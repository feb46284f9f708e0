#pragma once
// The game's one seeded random source. Our own PCG32 and our own float/int mapping, so a seed
// gives the same numbers with any compiler or standard library (std distributions don't).
#include <cstdint>

#include <glm/glm.hpp>

namespace eng {

class Random {
 public:
  explicit Random(uint64_t seed = 1);
  void seed(uint64_t seed);

  // Uniform in [0, 1], both ends included.
  float value();
  // Uniform between the two bounds, whichever order they come in.
  float range(float min, float max);
  // Uniform in [min, maxExclusive); min when the range is empty.
  int range(int min, int maxExclusive);

  glm::vec2 insideUnitCircle();  // uniform over the disc
  glm::vec3 onUnitSphere();      // uniform over the sphere's surface
  glm::vec3 insideUnitSphere();  // uniform over the ball

 private:
  uint32_t next();

  uint64_t state_ = 0;
};

}  // namespace eng
