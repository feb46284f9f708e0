#pragma once
// Vibrato and tremolo shapes: a sine, or a smooth random wobble (random targets `rate` times a
// second, eased between) that keeps animal calls and wind from sounding machine-made.
#include <cmath>
#include <numbers>

#include "tools/soundgen/Random.h"
#include "tools/soundgen/Recipe.h"

namespace soundgen {

class Modulator {
 public:
  Modulator(const Modulation& m, uint64_t seed) : m_(m), rng_(seed) {
    from_ = rng_.bipolar();
    to_ = rng_.bipolar();
  }

  // -1..1 at `t` seconds; `t` only grows between calls.
  double at(double t) {
    if (!m_.random) return std::sin(2 * std::numbers::pi * m_.rate * t);
    const double pos = t * m_.rate;
    while (pos >= segment_ + 1) {
      ++segment_;
      from_ = to_;
      to_ = rng_.bipolar();
    }
    const double x = pos - segment_;
    return from_ + (to_ - from_) * (0.5 - 0.5 * std::cos(std::numbers::pi * x));
  }

 private:
  Modulation m_;
  Random rng_;
  double from_ = 0, to_ = 0;
  double segment_ = 0;
};

}  // namespace soundgen
