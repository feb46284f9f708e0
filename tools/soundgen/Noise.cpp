#include "tools/soundgen/Noise.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace soundgen {

namespace {
constexpr double kWhiteGain = 0.866;  // uniform ±1 has RMS 0.577
}

Noise::Noise(Wave colour, uint64_t seed, int sampleRate) : colour_(colour), rng_(seed) {
  for (double& r : rows_) {
    r = rng_.bipolar();
    rowSum_ += r;
  }
  // The integrator forgets below about 20 Hz, so brown noise never wanders off into DC.
  leak_ = std::exp(-2 * std::numbers::pi * 20.0 / sampleRate);
  // Variance of the integrator's output for uniform input (variance 1/3) is (1/3) / (1 - leak²).
  brownGain_ = 0.5 * std::sqrt(3.0 * (1 - leak_ * leak_));
}

double Noise::next() {
  switch (colour_) {
    case Wave::pink: {
      ++counter_;
      const int row = std::countr_zero(counter_) % static_cast<int>(rows_.size());
      rowSum_ -= rows_[row];
      rows_[row] = rng_.bipolar();
      rowSum_ += rows_[row];
      // 13 uniform terms: RMS sqrt(13 / 3) ≈ 2.08.
      return (rowSum_ + rng_.bipolar()) * (0.5 / 2.08);
    }
    case Wave::brown:
      brown_ = brown_ * leak_ + rng_.bipolar();
      return brown_ * brownGain_;
    default:
      return rng_.bipolar() * kWhiteGain;
  }
}

}  // namespace soundgen
