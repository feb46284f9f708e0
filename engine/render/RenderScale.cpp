#include "engine/render/RenderScale.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/GraphicsOptions.h"

namespace eng {

void RenderScaleGovernor::reset(float scale) {
  scale_ = std::clamp(scale, GraphicsOptions::kMinScale, 1.0f);
  sum_ = 0;
  frames_ = 0;
  probing_ = false;
  quiet_ = 0;
  probeWait_ = kFirstProbeWait;
}

void RenderScaleGovernor::set(float scale) {
  // Whole steps, so the same load gives the same sizes.
  scale = std::round(scale / kStep) * kStep;
  scale_ = std::clamp(scale, GraphicsOptions::kMinScale, 1.0f);
}

void RenderScaleGovernor::frame(double seconds) {
  if (!(seconds >= 0) || seconds > kIgnoreAbove) {
    sum_ = 0;
    frames_ = 0;
    return;
  }
  sum_ += seconds;
  if (++frames_ < kWindow) return;
  const double mean = sum_ / frames_;
  quiet_ += sum_;
  sum_ = 0;
  frames_ = 0;
  judge(mean);
}

void RenderScaleGovernor::judge(double mean) {
  const double over = vsync_ ? 1.1 * kBudget : 0.92 * kBudget;
  if (mean > over) {
    if (probing_) {
      // The step up did not fit: back, and leave it longer before trying again.
      probeWait_ = std::min(probeWait_ * 2, kLongestProbeWait);
      set(scale_ - kStep);
    } else {
      // Pixels go with the square of the scale; aim under the line, at most three steps at once.
      const float aim = scale_ * float(std::sqrt(0.85 * kBudget / mean));
      set(std::min(std::max(aim, scale_ - 3 * kStep), scale_ - kStep));
    }
    probing_ = false;
    quiet_ = 0;
    return;
  }
  probing_ = false;
  if (scale_ >= 1) return;
  if (!vsync_ && mean < 0.7 * kBudget) {
    set(scale_ + kStep);
    quiet_ = 0;
    return;
  }
  if (quiet_ >= probeWait_) {
    set(scale_ + kStep);
    probing_ = true;
    quiet_ = 0;
  }
}

}  // namespace eng
