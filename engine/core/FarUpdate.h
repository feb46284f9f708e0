#pragma once
// Work far away and out of sight done coarser: while its object is farther than `distance`
// from the camera (eng::ViewHint's eye) and out of its view, the frame callbacks and
// animators of the object and everything under it run every `every`-th frame, each call
// making up all the time it skipped (Component::setUpdateRate). Near the camera, in view, or
// with no camera at all, they run every frame, and the first call back makes up what was
// skipped, so the object is where and as far on as it would have been.
//
// It looks every frame itself (a position and a cone test), and a new rate holds from the
// next frame, so the view test allows the camera to turn at `turnSpeed` for two frames; the
// objects it slows are staggered over the frames by their creation order, so a crowd costs the
// same every frame.
#include "engine/core/Component.h"

namespace eng {

class FarUpdate : public Component {
 public:
  float distance = 60;    // metres from the camera
  int every = 16;         // frames, out of view and beyond `distance` (1: never reduced)
  float radius = 3;       // metres around the object that it and its parts stay within
  float turnSpeed = 180;  // degrees a second the view may turn between two looks

  bool reduced() const { return reduced_; }

  void onEnable() override;
  void update() override;

 private:
  void apply(bool reduced);
  bool reduced_ = false;
};

}  // namespace eng
