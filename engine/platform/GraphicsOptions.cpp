/*
 * Converts quality levels to and from their names and checks render scales; qualityFromName
 * compares against qualityName, so both directions share one spelling.
 */
#include "engine/platform/GraphicsOptions.h"

#include <cmath>

namespace eng {

const char* qualityName(GraphicsQuality q) {
  switch (q) {
    case GraphicsQuality::low: return "low";
    case GraphicsQuality::medium: return "medium";
    case GraphicsQuality::high: return "high";
  }
  return "high";
}

bool qualityFromName(std::string_view name, GraphicsQuality& out) {
  for (GraphicsQuality q : {GraphicsQuality::low, GraphicsQuality::medium, GraphicsQuality::high}) {
    if (name == qualityName(q)) {
      out = q;
      return true;
    }
  }
  return false;
}

// 0, 0.5 and 1 pass; 0.4, 1.2 and NaN do not.
bool validRenderScale(float scale) {
  return scale == 0 || (std::isfinite(scale) && scale >= GraphicsOptions::kMinScale && scale <= 1);
}

}  // namespace eng
