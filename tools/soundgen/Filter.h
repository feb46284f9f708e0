#pragma once
// The layer filters: one-pole low and high pass (gentle, stackable up to four) and a resonant
// band-pass biquad, whose narrow peaks make the formants of animal calls.
#include <array>

#include "tools/soundgen/Recipe.h"

namespace soundgen {

class Filter {
 public:
  Filter(const FilterSettings& settings, int sampleRate) : settings_(settings), sampleRate_(sampleRate) {}

  // Filters one sample, `t` seconds into a note of `length` seconds (for swept filters).
  double process(double x, double t, double length);

 private:
  void tune(double freq);

  FilterSettings settings_;
  int sampleRate_;
  double tunedFreq_ = -1;
  // One-pole stages.
  double a_ = 0;
  std::array<double, 4> y_{};
  // Biquad (transposed direct form II).
  double b0_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double z1_ = 0, z2_ = 0;
};

}  // namespace soundgen
