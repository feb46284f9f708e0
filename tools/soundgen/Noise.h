#pragma once
// White, pink and brown noise, each scaled to roughly the same loudness (RMS about 0.5) so a
// layer's gain means the same whatever its colour.
#include <array>

#include "tools/soundgen/Random.h"
#include "tools/soundgen/Recipe.h"

namespace soundgen {

class Noise {
 public:
  Noise(Wave colour, uint64_t seed, int sampleRate);
  double next();

 private:
  Wave colour_;
  Random rng_;
  // Pink: rows of held random values, row k refreshed every 2^k samples, summed.
  std::array<double, 12> rows_{};
  double rowSum_ = 0;
  uint32_t counter_ = 0;
  // Brown: white noise through a leaky integrator.
  double brown_ = 0;
  double leak_ = 0;
  double brownGain_ = 0;
};

}  // namespace soundgen
