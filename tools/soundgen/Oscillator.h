#pragma once
// One band-limited oscillator voice. Saw and square edges are smoothed with a polynomial
// step (polyBLEP) so high notes do not alias into a harsh fizz at 22 kHz.
#include "tools/soundgen/Recipe.h"

namespace soundgen {

class Oscillator {
 public:
  Oscillator(Wave wave, double duty) : wave_(wave), duty_(duty) {}

  // Advances by one sample at `freq` Hz; `step` = freq / sample rate.
  double next(double step);

 private:
  Wave wave_;
  double duty_;
  double phase_ = 0;  // 0..1; starts at 0 so a sine begins at zero, without a click
};

}  // namespace soundgen
