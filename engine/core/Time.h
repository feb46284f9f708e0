#pragma once
// Game clock. The engine advances it once per frame; game code only reads it.
#include <cstdint>

namespace eng {

struct Time {
  // Scaled frame time; inside a physics step, the fixed step length.
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static float timeScale();
  // 0 pauses game time: game-time routines, delayed calls and physics steps stop.
  static void setTimeScale(float scale);
  static double time();          // game seconds since start
  static double unscaledTime();  // frame-time seconds since start (never the wall clock)
  static int64_t frameCount();
  static bool inFixedStep();

  // Engine side.
  struct State {
    float delta = 0, unscaledDelta = 0, fixedDelta = 0.02f, scale = 1;
    double time = 0, unscaledTime = 0, fixedAccumulator = 0;
    int64_t frame = 0;
    int maxFixedSteps = 8;  // steps per frame beyond this are dropped, not owed
    bool inFixed = false;
  };
  static State& state();
  static void reset();
  // Starts a frame of `dt` real seconds; returns how many fixed steps it owes.
  static int beginFrame(float dt);
};

}  // namespace eng
