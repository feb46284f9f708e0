#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {
Time::State g_time;
// Sums of 0.02 drift in the last bits; a step is due when within this of its length.
constexpr double kStepSlack = 1e-7;
}  // namespace

Time::State& Time::state() { return g_time; }
void Time::reset() { g_time = State{}; }

float Time::deltaTime() { return g_time.inFixed ? g_time.fixedDelta : g_time.delta; }
float Time::unscaledDeltaTime() { return g_time.unscaledDelta; }
float Time::fixedDeltaTime() { return g_time.fixedDelta; }
float Time::timeScale() { return g_time.scale; }
void Time::setTimeScale(float scale) { g_time.scale = std::isfinite(scale) ? std::max(0.f, scale) : 1.f; }
double Time::time() { return g_time.time; }
double Time::unscaledTime() { return g_time.unscaledTime; }
int64_t Time::frameCount() { return g_time.frame; }
bool Time::inFixedStep() { return g_time.inFixed; }

int Time::beginFrame(float dt) {
  State& s = g_time;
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
