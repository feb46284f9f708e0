#pragma once
// A screen that stops game time while it is up and gives back the time scale it found.
// Several such screens may stack (a pause menu over an in-game menu over a tutorial), and
// others set the scale outright (a tutorial's end, an advert): a hold gives back the scale it
// found only while the scale is still the one it set, so it never undoes a later decision.
#include "engine/core/Time.h"

namespace eng {

class TimeScaleHold {
 public:
  void hold(float scale = 0) {
    if (held_) return;
    previous_ = Time::timeScale();
    set_ = scale;
    held_ = true;
    Time::setTimeScale(scale);
  }
  void release() {
    if (!held_) return;
    held_ = false;
    if (Time::timeScale() == set_) Time::setTimeScale(previous_);
  }
  bool held() const { return held_; }
  float previous() const { return previous_; }

 private:
  float previous_ = 1, set_ = 0;
  bool held_ = false;
};

}  // namespace eng
