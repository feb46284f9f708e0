#pragma once
// What the frame looks like: a gradient sky, one directional light, ambient light and fog.
// Sky presets live in content/render/skies.json by name; a scene's "settings.render" picks one
// ("sky") and may override any of its values.
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

namespace eng {

enum class FogMode { none = 0, linear = 1, exponential = 2 };

struct FogSettings {
  FogMode mode = FogMode::exponential;
  Color colour{0.78f, 0.86f, 0.9f, 1};
  float start = 60, end = 400;  // linear
  float density = 0.006f;       // exponential
};

struct RenderSettings {
  std::string sky = "day";
  Color zenith{0.23f, 0.48f, 0.84f, 1};
  Color horizon{0.75f, 0.89f, 0.96f, 1};
  Color ground{0.45f, 0.4f, 0.3f, 1};  // below the horizon
  vec3 lightDirection{-0.4f, -1.0f, -0.3f};  // where the light travels
  Color lightColour{1, 0.96f, 0.86f, 1};
  float lightIntensity = 1;
  float ambient = 0.45f;
  FogSettings fog;
  bool shadows = true;  // the light casts shadows from models and terrain
};

// Applies the values present in `j` (a preset or a scene's "render" object) over `s`. A bad
// value is one log line naming `where` and is skipped.
void applyRenderJson(const Json& j, RenderSettings& s, const std::string& where);
// "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] in 0..1; false for anything else.
bool parseColour(const Json& j, Color& out);

}  // namespace eng
