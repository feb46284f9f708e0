#pragma once
// The desktop front end: a window, the frame loop, keyboard/mouse into eng::Input, and
// screenshot runs (N fixed frames, then a PNG).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/platform/GraphicsOptions.h"
#include "engine/platform/InputScript.h"

namespace eng {

struct DesktopOptions {
  std::filesystem::path content;
  std::filesystem::path dataDir;
  std::string scene;
  uint64_t seed = 1;
  std::optional<InputScript> script;
  std::optional<bool> fullscreen;  // unset: as the player left it (prefs)
  int width = 0, height = 0;       // 0: as the player left it, else 1280 x 720
  bool vsync = true;
  // Unset: the settings file's. A screenshot run draws an automatic scale at 1, so it repeats.
  std::optional<GraphicsQuality> quality;
  std::optional<float> renderScale;
  bool online = false;             // screenshot runs only; play is always online
  // Advert provider ("house", "none", "scripted"); empty: the settings file's, and none for a
  // screenshot run, so that it repeats exactly. The script is the scripted provider's.
  std::string ads;
  std::string adsScript;
  bool developmentTools = false;   // --dev: debug panels (a development build only)
  // Screenshot run: `frames` frames of `dt` seconds each, then the last one to this file.
  std::string screenshot;
  long frames = 600;
  double dt = 0.02;
};

// Runs until the window closes (or the screenshot is written); the process exit status.
int runDesktop(DesktopOptions options);

// What a run draws with: the settings' quality and scale, unless the command line fixed them
// for the run; a screenshot run draws an automatic scale at 1, so that it repeats.
GraphicsOptions runGraphics(const GraphicsOptions& settings, const DesktopOptions& options);

// Real frame time as the game sees it: capped so a stall (a breakpoint, a dragged window)
// does not make the game catch up in one huge step.
inline float cappedFrameTime(double seconds) {
  constexpr double kMax = 0.1;
  return float(seconds > kMax ? kMax : seconds < 0 ? 0 : seconds);
}

// What one turn of the loop does: step the game by `dt`, or (minimised, or the player is in
// another window) only redraw and wait, so game time stands still.
struct LoopTurn {
  bool step = true;
  float dt = 0;
  double waitSeconds = 0;
};
inline LoopTurn planTurn(bool minimised, bool focused, double realSeconds) {
  constexpr double kBackgroundFrame = 0.1;
  if (minimised || !focused) return {false, 0, kBackgroundFrame};
  return {true, cappedFrameTime(realSeconds), 0};
}

}  // namespace eng
