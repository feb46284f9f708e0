#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"

// Decides once, before the first frame, whether the mission is played by day or by night and
// sets the sky, the main light, the ambient light and the fog to match. The skies are presets
// of content/render/skies.json by name; the main light is the scene's one directional light,
// which the render settings hold, so it has no field of its own here. By day the light and
// ambient stay as the day sky and the scene give them: this renderer's day look is calibrated
// there, and a light of 1.03 over an ambient of 0.85 washes the savanna out.
class SetDayTime : public eng::Component {
 public:
  std::string nightSky = "night";
  std::string daySky = "day";
  std::vector<int> levels;  // mission levels played at night

  static constexpr float kNightLight = 0.25f, kNightAmbient = 0.5f;

  void start() override;
  bool IsNight(int missionLevel) const;
};
