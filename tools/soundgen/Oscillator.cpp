#include "tools/soundgen/Oscillator.h"

#include <cmath>
#include <numbers>

namespace soundgen {
namespace {

// Correction around a unit step at phase 0, spread over one sample either side.
double blep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

}  // namespace

double Oscillator::next(double step) {
  const double p = phase_;
  double out = 0;
  switch (wave_) {
    case Wave::sine:
      out = std::sin(2 * std::numbers::pi * p);
      break;
    case Wave::saw:
      out = 2 * p - 1 - blep(p, step);
      break;
    case Wave::square: {
      out = (p < duty_ ? 1 : -1) - (2 * duty_ - 1);  // centred: a narrow pulse carries no offset
      double fall = p - duty_;
      if (fall < 0) fall += 1;
      out += blep(p, step) - blep(fall, step);
      break;
    }
    case Wave::triangle:
      out = 4 * std::abs(p - 0.5) - 1;
      break;
    default:
      break;
  }
  phase_ += step;
  phase_ -= std::floor(phase_);
  return out;
}

}  // namespace soundgen
