#include "engine/physics/GroundAlign.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/ViewHint.h"
#include "engine/physics/Physics.h"

namespace eng {

TIDEMAW_COMPONENT(GroundAlign) {
  d.field("part", &GroundAlign::part);
  d.field("length", &GroundAlign::length);
  d.field("width", &GroundAlign::width);
  d.field("pivot", &GroundAlign::pivot);
  d.field("bottom", &GroundAlign::bottom);
  d.field("maxPitch", &GroundAlign::maxPitch);
  d.field("maxRoll", &GroundAlign::maxRoll);
  d.field("smoothTime", &GroundAlign::smoothTime);
  d.field("smoothDistance", &GroundAlign::smoothDistance);
  d.field("airGap", &GroundAlign::airGap);
}

namespace {
// Beyond this from the camera a tilt is a few pixels: not worth the terrain samples.
constexpr float kAlignDistance = 60;
// Within this of its origin the pivot is tested by the origin first (and the 60 m plus it stay
// inside the view's 70 m shadow range, where a test sphere grows alike for both).
constexpr float kOriginTestReach = 5;
}  // namespace

void GroundAlign::start() {
  GameObject* p = gameObject()->findChild(part);
  part_ = p ? &p->transform() : nullptr;
  if (!part_) log::warn("GroundAlign on " + gameObject()->path() + ": no part " + log::printable(part, 80) + "; nothing is tilted");
}

// The part goes back to its own pose before the animation runs, so the animation (and its
// feet held on the ground) always starts from the untilted part, whether or not its clips
// write it.
void GroundAlign::update() {
  if (!applied_) return;
  if (part_->localPosition() == leftPosition_) part_->setLocalPosition(basePosition_);
  if (part_->localRotation() == leftRotation_) part_->setLocalRotation(baseRotation_);
  applied_ = false;
}

void GroundAlign::lateUpdate() {
  if (!part_) return;
  const Transform& t = transform();
  const ViewHint& view = viewHint();
  const float seen = std::max(length, width) * 0.5f + 1;
  if (view.valid) {
    // The pivot lies within `reach` of the object's origin, so a first test by the origin
    // (no matrix built) turns away whatever the test by the pivot below would: most of a
    // crowd is far or out of view. Both stay inside the view's shadow range, so the
    // wider sphere always holds the narrower.
    const vec3 s = glm::abs(t.lossyScale());
    const float reach = glm::length(pivot) * std::max({s.x, s.y, s.z}) + 1e-3f;
    if (reach < kOriginTestReach) {
      const vec3 at = t.position();
      const vec3 off = at - view.eye;
      const float most = kAlignDistance + reach;
      if (glm::dot(off, off) > most * most || !view.mayShow(at, seen + reach)) return;
    }
  }
  const vec3 centre = t.transformPoint(pivot);
  if (view.valid) {
    const vec3 off = centre - view.eye;
    if (glm::dot(off, off) > kAlignDistance * kAlignDistance || !view.mayShow(centre, seen)) return;
  }

  basePosition_ = part_->localPosition();
  baseRotation_ = part_->localRotation();

  // Where the ground lies under the body's ends, sides and centre.
  float aimPitch = 0, aimRoll = 0, aimDrop = 0;
  const quat turn = t.rotation();
  const vec3 ahead = turn * vec3(0, 0, length * 0.5f), side = turn * vec3(width * 0.5f, 0, 0);
  const auto front = Physics::terrainHeight(centre + ahead), back = Physics::terrainHeight(centre - ahead);
  const auto middle = Physics::terrainHeight(centre);
  auto plus = middle, minus = middle;
  if (width > 0) {
    plus = Physics::terrainHeight(centre + side);
    minus = Physics::terrainHeight(centre - side);
  }
  if (front && back && middle && plus && minus && length > 0) {
    const float under = t.position().y + bottom;
    const float top = std::max({*front, *back, *middle, *plus, *minus});
    if (under - top <= airGap) {  // on the ground, not jumping or afloat
      aimPitch = std::clamp(glm::degrees(std::atan2(*front - *back, length)), -maxPitch, maxPitch);
      if (width > 0) aimRoll = std::clamp(glm::degrees(std::atan2(*plus - *minus, width)), -maxRoll, maxRoll);
      // The belly on the line through the ends, or on the ground under the centre where that
      // is higher (a crest); never above where the body stands.
      const float lowest = -length * 0.5f * std::sin(glm::radians(maxPitch));
      aimDrop = std::clamp(std::max((*front + *back) * 0.5f, *middle) - under, lowest, 0.f);
    }
  }
  // Smoothed over time standing and walking, over ground when fast: at a dash 0.15 s is
  // two metres, and the front would float over a crest for that long.
  const float dt = Time::deltaTime();
  const vec3 at = t.position();
  const float run = seen_ ? std::hypot(at.x - last_.x, at.z - last_.z) : 0.f;
  last_ = at;
  seen_ = true;
  float tau = smoothTime;
  if (run > 0 && smoothDistance > 0) tau = std::min(tau, smoothDistance * dt / run);
  const float k = tau > 0 ? 1 - std::exp(-dt / tau) : 1.f;
  pitch_ += (aimPitch - pitch_) * k;
  roll_ += (aimRoll - roll_) * k;
  drop_ += (aimDrop - drop_) * k;

  // Nose up is a turn about -X, the +X side up one about +Z; both around the pivot.
  const quat tilt = glm::angleAxis(glm::radians(-pitch_), vec3(1, 0, 0)) * glm::angleAxis(glm::radians(roll_), vec3(0, 0, 1));
  part_->setLocalPosition(pivot + tilt * (basePosition_ - pivot) + vec3(0, drop_, 0));
  part_->setLocalRotation(tilt * baseRotation_);
  // As stored (the rotation normalised), so the next frame can compare exactly.
  leftPosition_ = part_->localPosition();
  leftRotation_ = part_->localRotation();
  applied_ = true;
}

}  // namespace eng
