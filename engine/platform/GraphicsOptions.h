#pragma once
// How much the renderer may spend on a frame: a quality level and the share of the screen's
// pixels per side the 3D view is drawn at (the UI is always drawn at the full size). The
// player picks both in the settings file; the renderer reads them each frame.
#include <string>
#include <string_view>

namespace eng {

enum class GraphicsQuality { low = 0, medium = 1, high = 2 };

struct GraphicsOptions {
  static constexpr float kMinScale = 0.5f;  // below it the picture goes to mush

  GraphicsQuality quality = GraphicsQuality::high;
  // 0: chosen from the frame times, so the game holds 60 frames a second; else kMinScale..1.
  float renderScale = 0;

  bool operator==(const GraphicsOptions&) const = default;
};

const char* qualityName(GraphicsQuality q);
// false for anything but "low", "medium" and "high"
bool qualityFromName(std::string_view name, GraphicsQuality& out);
// A fixed scale the settings accept (finite, kMinScale..1); 0 (automatic) is also accepted.
bool validRenderScale(float scale);

}  // namespace eng
