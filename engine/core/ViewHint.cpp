#include "engine/core/ViewHint.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
constexpr float kWidestAspect = 21.f / 9.f;
constexpr float kTurnMargin = glm::radians(10.f);  // the camera's turn within a frame, and more
// Shadows are drawn within about 65 m of the camera and are a few metres long there.
constexpr float kShadowRange = 70, kShadowReach = 8;
}  // namespace

ViewHint& viewHint() {
  static ViewHint hint;
  return hint;
}

void ViewHint::set(vec3 e, vec3 f, float fovDegrees) {
  const float len = glm::length(f);
  if (!(len > 1e-6f) || !std::isfinite(len) || !std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(e.z)) {
    valid = false;
    return;
  }
  const float tanV = std::tan(glm::radians(std::clamp(fovDegrees, 1.f, 170.f)) / 2);
  const float tanH = tanV * kWidestAspect;
  const float half = std::min(std::atan(std::sqrt(tanV * tanV + tanH * tanH)) + kTurnMargin, glm::radians(179.f));
  eye = e;
  forward = f / len;
  cosHalf = std::cos(half);
  sinHalf = std::sin(half);
  valid = true;
}

bool ViewHint::mayShow(vec3 centre, float radius) const { return mayShow(centre, radius, 0.f); }

bool ViewHint::mayShow(vec3 centre, float radius, float turnRadians) const {
  if (!valid) return true;
  float cosH = cosHalf, sinH = sinHalf;
  if (turnRadians > 0) {
    const float c = std::cos(turnRadians), s = std::sin(turnRadians);
    cosH = cosHalf * c - sinHalf * s;
    sinH = sinHalf * c + cosHalf * s;
    if (!(sinH > 0)) return true;  // the cone turned past the half space behind: all of it
  }
  const vec3 d = centre - eye;
  const float dist = glm::length(d);
  if (dist < kShadowRange) radius += kShadowReach;
  if (!(dist > radius)) return true;  // around the eye, or not a number
  // A sphere meets the cone when its centre is within the half angle plus the angle the
  // sphere spans: cos(angle) >= cos(half + asin(r / dist)).
  const float s = radius / dist, c = std::sqrt(1 - s * s);
  if (turnRadians > 0 && !(sinH * c + cosH * s > 0)) return true;  // the widened cone takes in all round
  return glm::dot(d, forward) >= dist * (cosH * c - sinH * s);
}

}  // namespace eng
