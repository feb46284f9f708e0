/*
 * Works out how many pixels one canvas unit covers and keeps this canvas listed with the UI module
 * while it is enabled. awake() repairs bad settings first, and scaleFor() then relies on them. The
 * constructor takes a number from a shared counter that breaks ties between equal sort orders.
 * With no current UiModule, enabling and disabling register nothing.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/UiModule.h"

namespace eng {

TIDEMAW_ENUM(CanvasScaleMode, {{"constantPixelSize", CanvasScaleMode::constantPixelSize},
                               {"scaleWithScreenSize", CanvasScaleMode::scaleWithScreenSize}});

TIDEMAW_COMPONENT(Canvas) {
  d.field("sortOrder", &Canvas::sortOrder);
  d.field("scaleMode", &Canvas::scaleMode);
  d.field("referenceResolution", &Canvas::referenceResolution);
  d.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
  d.field("scaleFactor", &Canvas::scaleFactor);
  d.field("fitInside", &Canvas::fitInside);
}

namespace {
uint64_t g_nextCanvas = 1;
}  // namespace

// Creation order keeps equal sort orders stable without looking at addresses.
Canvas::Canvas() : order_(g_nextCanvas++) {}

// With a 1280 x 720 reference, a 1920 x 720 screen and a match of 0.5, the ratios 1.5 and 1 blend
// to about 1.22, their geometric mean. fitInside then lowers that to 1, the smaller ratio.
float Canvas::scaleFor(vec2 screen) const {
  if (scaleMode == CanvasScaleMode::constantPixelSize) return scaleFactor;
  const float logW = std::log2(screen.x / referenceResolution.x);
  const float logH = std::log2(screen.y / referenceResolution.y);
  float s = std::exp2(logW + (logH - logW) * matchWidthOrHeight);
  if (fitInside) s = std::min({s, screen.x / referenceResolution.x, screen.y / referenceResolution.y});
  // A screen of zero width or height ends in 0 or NaN here, and 1 is returned instead.
  return std::isfinite(s) && s > 0 ? s : 1.0f;
}

// Bad numbers from data would make every rect NaN; say so once and use the defaults.
void Canvas::awake() {
  const std::string where = gameObject()->path() + ": Canvas.";
  // Written as a negated test so that NaN, which fails every comparison, is caught too.
  if (!(referenceResolution.x > 0 && referenceResolution.y > 0 && std::isfinite(referenceResolution.x) &&
        std::isfinite(referenceResolution.y))) {
    log::error(where + "referenceResolution must be positive; using 1280 x 720");
    referenceResolution = {1280, 720};
  }
  if (!(scaleFactor > 0 && std::isfinite(scaleFactor))) {
    log::error(where + "scaleFactor must be positive; using 1");
    scaleFactor = 1;
  }
  if (!(matchWidthOrHeight >= 0 && matchWidthOrHeight <= 1)) {
    log::error(where + "matchWidthOrHeight must be within 0..1; using 0.5");
    matchWidthOrHeight = 0.5f;
  }
}

void Canvas::onEnable() {
  if (UiModule* m = UiModule::current()) m->addCanvas(this);
}

void Canvas::onDisable() {
  if (UiModule* m = UiModule::current()) m->removeCanvas(this);
}

}  // namespace eng
