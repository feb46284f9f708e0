/*
 * Runs a layer's samples through one filter, retuning its coefficients as the frequency sweeps
 * while the state carried from sample to sample stays untouched.
 */
#include "tools/soundgen/Filter.h"

#include <cmath>
#include <numbers>

namespace soundgen {

void Filter::tune(double freq) {
  // The coefficients cost an exp, or a sin and cos, so a steady frequency computes them once.
  if (freq == tunedFreq_) return;
  tunedFreq_ = freq;
  const double w = 2 * std::numbers::pi * freq / sampleRate_;
  if (settings_.type != FilterType::bandpass) {
    a_ = 1 - std::exp(-w);
    return;
  }
  // Band-pass with 0 dB at the centre, whatever the q.
  const double alpha = std::sin(w) / (2 * settings_.q);
  const double a0 = 1 + alpha;
  b0_ = alpha / a0;
  b2_ = -alpha / a0;
  a1_ = -2 * std::cos(w) / a0;
  a2_ = (1 - alpha) / a0;
}

double Filter::process(double x, double t, double length) {
  tune(settings_.freq.at(t, length));
  if (settings_.type == FilterType::bandpass) {
    const double y = b0_ * x + z1_;
    z1_ = -a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }
  double v = x;
  for (int i = 0; i < settings_.order; ++i) {
    y_[i] += a_ * (v - y_[i]);
    // High pass is the input minus its low-passed part; each stage feeds the next.
    v = settings_.type == FilterType::lowpass ? y_[i] : v - y_[i];
  }
  return v;
}

}  // namespace soundgen
