#pragma once
// Game clock. The engine advances it once per frame; game code only reads it.
#include <cstdint>

namespace eng {

// Engine side: the clock itself, read inline since routines read it on every resume.
struct TimeState {
  float delta = 0, unscaledDelta = 0, fixedDelta = 0.02f, scale = 1;
  double time = 0, unscaledTime = 0, fixedAccumulator = 0;
  int64_t frame = 0;
  int maxFixedSteps = 8;  // steps per frame beyond this are dropped, not owed
  bool inFixed = false;
  // The time a call on a reduced update rate makes up for (Component::setUpdateRate);
  // negative outside such a call.
  float owedDelta = -1;
};

struct Time {
  using State = TimeState;

  // Scaled frame time; inside a physics step, the fixed step length. A component on a reduced
  // update rate gets the time since its last call (frames or steps it skipped, and this one).
  static float deltaTime() { return s_.owedDelta >= 0 ? s_.owedDelta : s_.inFixed ? s_.fixedDelta : s_.delta; }
  static float unscaledDeltaTime() { return s_.unscaledDelta; }
  static float fixedDeltaTime() { return s_.fixedDelta; }
  static float timeScale() { return s_.scale; }
  // 0 pauses game time: game-time routines, delayed calls and physics steps stop.
  static void setTimeScale(float scale);
  static double time() { return s_.time; }                  // game seconds since start
  static double unscaledTime() { return s_.unscaledTime; }  // frame-time seconds (never the wall clock)
  static int64_t frameCount() { return s_.frame; }
  static bool inFixedStep() { return s_.inFixed; }

  static State& state() { return s_; }
  static void reset() { s_ = State{}; }
  // Starts a frame of `dt` real seconds; returns how many fixed steps it owes.
  static int beginFrame(float dt);

 private:
  static inline State s_;
};

}  // namespace eng
