#include "engine/render/RenderScale.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/GraphicsOptions.h"

namespace eng {

void RenderScaleGovernor::setVsync(bool on) {
  if (on == vsync_) return;
  vsync_ = on;
  upWait_ = firstUpWait();
}

void RenderScaleGovernor::reset(float scale) {
  scale_ = std::clamp(scale, GraphicsOptions::kMinScale, 1.0f);
  sum_ = 0;
  frames_ = 0;
  probing_ = false;
  quiet_ = 0;
  sinceUp_ = 1e9;
  upWait_ = firstUpWait();
}

void RenderScaleGovernor::set(float scale) {
  // Whole steps, so the same load gives the same sizes.
  scale = std::round(scale / kStep) * kStep;
  scale_ = std::clamp(scale, GraphicsOptions::kMinScale, 1.0f);
  quiet_ = 0;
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
  sinceUp_ += sum_;
  sum_ = 0;
  frames_ = 0;
  judge(mean);
}

void RenderScaleGovernor::judge(double mean) {
  const double over = vsync_ ? 1.1 * kBudget : 0.92 * kBudget;
  if (mean > over) {
    // A step up undone this soon was one too many: the next waits longer.
    if (sinceUp_ < kUndoneWithin) upWait_ = std::clamp(upWait_ * 2, kFirstBackOff, kLongestUpWait);
    if (probing_) {
      set(scale_ - kStep);  // the try did not fit: back
    } else {
      // Pixels go with the square of the scale: aim under the line. The time that does not
      // shrink with it makes this aim high, never low, so it can take several steps at once.
      const float aim = scale_ * float(std::sqrt(0.85 * kBudget / mean));
      set(std::min(std::max(aim, scale_ - kMostStepsDown * kStep), scale_ - kStep));
    }
    probing_ = false;
    return;
  }
  probing_ = false;
  if (scale_ >= 1 || quiet_ < upWait_) return;
  if (!vsync_) {
    // Up only when the next size should still fit with room, counting the whole frame as
    // pixels (the most it can grow by).
    const double grow = double(scale_ + kStep) / double(scale_);
    if (mean * grow * grow >= 0.85 * kBudget) return;
  } else {
    probing_ = true;  // headroom cannot be seen at 60 Hz: try
  }
  set(scale_ + kStep);
  sinceUp_ = 0;
}

}  // namespace eng
