#include "engine/view/FollowCamera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/view/RenderModule.h"
#include "engine/view/WaterPlane.h"

namespace eng {

TIDEMAW_COMPONENT(FollowCamera) {
  d.field("target", &FollowCamera::target);
  d.field("distance", &FollowCamera::distance);
  d.field("height", &FollowCamera::height);
  d.field("lookHeight", &FollowCamera::lookHeight);
  d.field("smoothing", &FollowCamera::smoothing);
  d.field("rotationSmoothing", &FollowCamera::rotationSmoothing);
  d.field("orbitSpeed", &FollowCamera::orbitSpeed);
  d.field("dragSpeed", &FollowCamera::dragSpeed);
  d.field("minPitch", &FollowCamera::minPitch);
  d.field("maxPitch", &FollowCamera::maxPitch);
  d.field("returnDelay", &FollowCamera::returnDelay);
  d.field("returnSmoothing", &FollowCamera::returnSmoothing);
  d.field("groundMask", &FollowCamera::groundMask);
  d.field("obstacleMask", &FollowCamera::obstacleMask);
  d.field("clearance", &FollowCamera::clearance);
  d.field("waterMargin", &FollowCamera::waterMargin);
  d.field("groundMargin", &FollowCamera::groundMargin);
  d.field("obstacleMargin", &FollowCamera::obstacleMargin);
  d.field("minDistance", &FollowCamera::minDistance);
  d.field("lookXAxis", &FollowCamera::lookXAxis);
  d.field("lookYAxis", &FollowCamera::lookYAxis);
  d.field("dragXAxis", &FollowCamera::dragXAxis);
  d.field("dragYAxis", &FollowCamera::dragYAxis);
  d.field("dragButton", &FollowCamera::dragButton);
  d.field("invertY", &FollowCamera::invertY);
  d.method("Snap", &FollowCamera::Snap);
}

namespace {

constexpr float kDegrees = 57.29577951308232f;
// How far above the camera the ground probe starts: hills behind the target may rise above it.
constexpr float kGroundProbe = 100;

// The share of the remaining way an exponential approach covers in dt: the same path whether
// a second is one frame or a hundred. A time of 0 (or a bad one) arrives at once.
float approach(float dt, float seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) return 1;
  return 1 - std::exp(-dt / seconds);
}

float wrap180(float degrees) {
  degrees = std::fmod(degrees + 180.0f, 360.0f);
  if (degrees < 0) degrees += 360.0f;
  return degrees - 180.0f;
}

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Where a camera at this yaw and pitch looks (positive pitch looks down, as transforms turn).
vec3 viewDirection(float yawDeg, float pitchDeg) {
  const float y = yawDeg / kDegrees, p = pitchDeg / kDegrees;
  return {std::sin(y) * std::cos(p), -std::sin(p), std::cos(y) * std::cos(p)};
}

}  // namespace

float FollowCamera::restPitch() const {
  return std::atan2(height - lookHeight, std::max(distance, 0.0f)) * kDegrees;
}

bool FollowCamera::isTargetPart(const GameObject* go) const {
  const GameObject* t = target.get();
  for (; go; go = go->parent()) {
    if (go == t) return true;
  }
  return false;
}

std::optional<RaycastHit> FollowCamera::cast(vec3 from, vec3 direction, float length, LayerMask mask) const {
  auto hit = Physics::raycast(from, direction, length, mask);
  if (!hit || !isTargetPart(hit->gameObject())) return hit;
  // The nearest was the target itself (its mask takes the target's layer): look past it. Rare,
  // so the list this allocates is no per-frame cost of a well-set scene.
  for (const RaycastHit& h : Physics::raycastAll(from, direction, length, mask)) {
    if (!isTargetPart(h.gameObject())) return h;
  }
  return std::nullopt;
}

bool FollowCamera::blocked(vec3 at) const {
  if (obstacleMask.value == 0 || !(clearance > 0)) return false;
  for (const Collider* c : Physics::overlapSphere(at, clearance, obstacleMask)) {
    if (!isTargetPart(c->gameObject())) return true;
  }
  return false;
}

// The highest water surface under the point (flat planes centred on their objects), or -inf.
float FollowCamera::aboveWater(vec3 at) const {
  float level = -std::numeric_limits<float>::infinity();
  const RenderModule* rm = RenderModule::current();
  if (!rm) return level;
  for (const WaterPlane* w : rm->waters()) {
    const vec3 c = w->transform().position();
    if (std::fabs(at.x - c.x) <= w->size.x / 2 && std::fabs(at.z - c.z) <= w->size.y / 2) level = std::max(level, c.y);
  }
  return level;
}

void FollowCamera::lateUpdate() {
  GameObject* t = target.get();
  if (!t) {
    if (!warnedNoTarget_) log::warn("\"" + gameObject()->path() + "\": FollowCamera has no target; it stays put");
    warnedNoTarget_ = true;
    return;
  }
  const float dt = Time::deltaTime();
  const Input& in = engine().input();

  // Orbit: a stick turns at a rate, a mouse drag by how far it moved.
  const bool dragging = dragButton.empty() || in.button(dragButton);
  const float dx = dragging ? in.axisRaw(dragXAxis) : 0.0f;
  const float dy = dragging ? in.axisRaw(dragYAxis) : 0.0f;
  const float yawIn = in.axis(lookXAxis) * orbitSpeed * dt + dx * dragSpeed;
  const float pitchIn = -(in.axis(lookYAxis) * orbitSpeed * dt + dy * dragSpeed) * (invertY ? -1.0f : 1.0f);
  const float lo = std::min(minPitch, maxPitch), hi = std::max(minPitch, maxPitch);
  const float rest = std::clamp(restPitch(), lo, hi);
  if (yawIn != 0 || pitchIn != 0) {
    sinceOrbit_ = 0;
    yawOffset_ = wrap180(yawOffset_ + finiteOr(yawIn, 0));
    pitchOffset_ = std::clamp(rest + pitchOffset_ + finiteOr(pitchIn, 0), lo, hi) - rest;
  } else {
    sinceOrbit_ += dt;
    if (sinceOrbit_ >= returnDelay) {
      const float k = approach(dt, returnSmoothing);
      yawOffset_ -= yawOffset_ * k;
      pitchOffset_ -= pitchOffset_ * k;
    }
  }

  // Where it heads: behind the target's heading (kept while the target faces straight up or down).
  const vec3 f = t->transform().forward();
  if (f.x * f.x + f.z * f.z > 1e-6f) targetYaw_ = std::atan2(f.x, f.z) * kDegrees;
  const float wantYaw = targetYaw_ + yawOffset_;
  const float wantPitch = std::clamp(rest + pitchOffset_, lo, hi);
  const vec3 lookAt = t->transform().position() + vec3(0, lookHeight, 0);
  const float reach = std::hypot(std::max(distance, 0.0f), height - lookHeight);

  if (!placed_) {
    yaw_ = wantYaw;
    pitch_ = wantPitch;
    pivot_ = lookAt;
  } else {
    const float kTurn = approach(dt, rotationSmoothing);
    yaw_ = wrap180(yaw_ + wrap180(wantYaw - yaw_) * kTurn);  // the short way round
    pitch_ += (wantPitch - pitch_) * kTurn;
    pivot_ += (lookAt - pivot_) * approach(dt, smoothing);
  }

  // Pulled in at once in front of what lies between, let out again smoothly.
  const vec3 view = viewDirection(yaw_, pitch_);
  float allowed = reach;
  if (auto hit = cast(pivot_, -view, reach + obstacleMargin, LayerMask(groundMask.value | obstacleMask.value))) {
    allowed = std::clamp(hit->distance - obstacleMargin, std::min(minDistance, reach), reach);
  }
  if (!placed_ || allowed < distance_) {
    distance_ = allowed;
  } else {
    distance_ += (allowed - distance_) * approach(dt, smoothing);
  }
  // A ray is thin: a trunk or a wall beside it can still be within reach of the near plane's
  // corners. Come in until there is room round the camera (a few steps; the look point itself
  // is never inside anything solid).
  for (int i = 0; i < 6 && distance_ > std::min(minDistance, reach) && blocked(pivot_ - view * distance_); ++i) {
    distance_ = std::max(std::min(minDistance, reach), distance_ * 0.75f);
  }
  vec3 at = pivot_ - view * distance_;

  // Never under the ground: probe down from well above, since a hill may rise over the camera.
  const float top = std::max(at.y, pivot_.y) + kGroundProbe;
  if (auto ground = cast({at.x, top, at.z}, {0, -1, 0}, 2 * kGroundProbe + std::fabs(top - at.y), groundMask)) {
    at.y = std::max(at.y, ground->point.y + groundMargin);
  }
  // Nor at the water's skin, where the near plane would cut the surface.
  at.y = std::max(at.y, aboveWater(at) + waterMargin);
  placed_ = true;

  transform().setPosition(at);
  if (glm::length(pivot_ - at) > 1e-4f) transform().lookAt(pivot_);
}

}  // namespace eng
