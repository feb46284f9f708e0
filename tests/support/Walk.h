#pragma once
// The scripted walk of the play-scene allocation checks (a benchmark and a test): full stick
// forward throughout and a lap of turns repeated every 15 s, so the crocodile covers new
// ground (the spawner sends animals out and takes them back as it goes), meets them, and turns.
#include <cstdint>
#include <string>

#include "tests/support/Progress.h"

namespace test {

// The saved game the walk starts from: past the tutorial, the crocodile's health upgraded to
// the top, so the bites of the animals it meets on the way do not end the walk in the lose
// screen. Call with the engine made, before the scene loads.
inline void walkingSave() {
  completeTutorial();
  eng::prefs().setInt("HealthLevel", StaticData::kMaxStatLevel);
  eng::prefs().save();
}

// Input script events from engine frame `first` on, for `frames` frames.
inline std::string walkScript(int64_t first, int frames) {
  struct Turn {
    int at, length;
    float x;
  };
  // 90 degrees right at 10 s, a short wiggle left and right at 13 s (the turn stick must be
  // pushed past the controller's dead zone).
  constexpr int kLap = 900;
  constexpr Turn kTurns[] = {{600, 49, 1.0f}, {780, 12, -1.0f}, {810, 12, 1.0f}};
  // Both axes from the first frame, as a keyboard or pad feeds them.
  std::string s = R"({"events": [{"frame": )" + std::to_string(first) + R"(, "axis": "Vertical", "value": 1}, {"frame": )" +
                  std::to_string(first) + R"(, "axis": "Horizontal", "value": 0})";
  for (int lap = 0; lap * kLap < frames; ++lap) {
    for (const Turn& t : kTurns) {
      const int64_t on = first + lap * kLap + t.at;
      s += R"(, {"frame": )" + std::to_string(on) + R"(, "axis": "Horizontal", "value": )" + std::to_string(t.x) + "}";
      s += R"(, {"frame": )" + std::to_string(on + t.length) + R"(, "axis": "Horizontal", "value": 0})";
    }
  }
  return s + "]}";
}

}  // namespace test
