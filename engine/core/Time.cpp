#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {
// Sums of 0.02 drift in the last bits; a step is due when within this of its length.
constexpr double kStepSlack = 1e-7;
}  // namespace

void Time::setTimeScale(float scale) { s_.scale = std::isfinite(scale) ? std::max(0.f, scale) : 1.f; }

int Time::beginFrame(float dt) {
  State& s = s_;
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  ++s.frame;
  s.unscaledDelta = dt;
  s.delta = dt * s.scale;
  s.unscaledTime += dt;
  s.time += s.delta;
  s.fixedAccumulator += s.delta;
  int steps = 0;
  while (s.fixedAccumulator + kStepSlack >= s.fixedDelta && s.fixedDelta > 0) {
    s.fixedAccumulator -= s.fixedDelta;
    if (++steps == s.maxFixedSteps) {
      s.fixedAccumulator = std::fmod(s.fixedAccumulator, double(s.fixedDelta));
      break;
    }
  }
  if (s.fixedAccumulator < 0) s.fixedAccumulator = 0;
  return steps;
}

}  // namespace eng
