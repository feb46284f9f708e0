#pragma once
// The browser front end: the page's canvas through SDL's browser back end, WebGL 2 through the
// renderer's GLES 3.0 path, the frame loop driven by the browser's animation frames, saves in
// the browser's lasting storage (IndexedDB), audio started on the first tap or key.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/platform/InputScript.h"

namespace eng {

struct BrowserOptions {
  std::filesystem::path content = "/content";
  std::filesystem::path dataDir = "/save";  // mounted on IndexedDB before the start
  std::string scene;                        // empty: the project's first scene
  uint64_t seed = 1;
  std::optional<InputScript> script;
  std::string ads;             // advert provider; empty: as the settings file says (house)
  long reportAfterFrames = 0;  // > 0: after that many frames, the state summary goes into the page
};

// Opens the canvas, loads the first scene and hands the loop to the browser. Returns false
// (with a message the page shows) when the game cannot start.
bool startBrowser(BrowserOptions options, std::string& error);

// Writes saved files (prefs, settings) to lasting storage; cheap to call often: one write is
// in flight at a time and a call during it asks for one more after.
void syncSavesToStorage();

}  // namespace eng
