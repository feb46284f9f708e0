#pragma once
// Lays a body's model along the ground under it. Walking bodies keep their rotation level and
// frozen (the physics stays simple and stable), so on a bank a long body rests on one end and
// the other hangs in the air. This tilts only what is drawn: one part of the model (its root,
// "Body") is pitched along the terrain under the body's front and back, rolled a little by
// its left and right, and lowered so the belly lies on the slope, smoothly. In the air or
// afloat (the ground well below the body's underside) it eases back level. Out of view it
// does nothing.
//   { "type": "GroundAlign", "length": 2.8, "width": 0.8 }
// It lays the tilt in lateUpdate, after the animation has posed the part for the frame, and
// takes it off again in update, before the next frame's animation.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class GroundAlign : public Component {
 public:
  std::string part = "Body";  // the model part tilted (path below this object)
  float length = 2;           // metres between the front and back samples
  float width = 0;            // metres between the left and right samples; 0 = no roll
  vec3 pivot{0, 0.3f, 0};     // the body's centre, in this object's frame: the tilt's pivot
  float bottom = 0;           // height of the body's underside over this object's origin
  float maxPitch = 30;        // degrees
  float maxRoll = 10;         // degrees
  float smoothTime = 0.15f;   // seconds to close most (63%) of a change...
  float smoothDistance = 0.5f;  // ...or metres travelled, when that is sooner
  float airGap = 0.3f;        // metres of ground below the underside that count as off it

  void start() override;
  void update() override;
  void lateUpdate() override;

  // The tilt drawn now: pitch (nose up positive) and roll (right side up positive) in
  // degrees, and how far the part is lowered, in metres.
  float pitch() const { return pitch_; }
  float roll() const { return roll_; }
  float drop() const { return drop_; }

 private:
  Transform* part_ = nullptr;
  float pitch_ = 0, roll_ = 0, drop_ = 0;
  // The part's own pose and what this left on it (to tell whether anything wrote it since).
  vec3 leftPosition_{0, 0, 0}, basePosition_{0, 0, 0};
  quat leftRotation_{1, 0, 0, 0}, baseRotation_{1, 0, 0, 0};
  bool applied_ = false;
  vec3 last_{0, 0, 0};  // the object's place at the last lay
  bool seen_ = false;
};

}  // namespace eng
