#include "engine/ui/UiMath.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Transform.h"
#include "engine/ui/UiRect.h"

namespace eng {

bool Affine2::inverse(Affine2& out) const {
  const float det = x.x * y.y - y.x * x.y;
  if (!(std::fabs(det) > 1e-12f)) return false;
  const float k = 1.0f / det;
  Affine2 r;
  r.x = vec2(y.y, -x.y) * k;
  r.y = vec2(-y.x, x.x) * k;
  r.t = -(r.x * t.x + r.y * t.y);
  out = r;
  return true;
}

std::array<vec2, 4> UiFrame::corners() const {
  return {toScreen.apply(min), toScreen.apply({min.x, max.y}), toScreen.apply(max), toScreen.apply({max.x, min.y})};
}

ScreenRect UiFrame::bounds() const {
  const auto c = corners();
  vec2 lo = c[0], hi = c[0];
  for (const vec2& p : c) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool UiFrame::toLocal(vec2 screen, vec2& local) const {
  Affine2 inv;
  if (!toScreen.inverse(inv)) return false;
  local = inv.apply(screen);
  return true;
}

bool UiFrame::contains(vec2 screen) const {
  vec2 p;
  if (!toLocal(screen, p)) return false;
  // Negative sizes are legal (the rect is mirrored), so test against the sorted edges.
  const vec2 lo = glm::min(min, max), hi = glm::max(min, max);
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

UiFrame canvasFrame(vec2 screen, float scale) {
  UiFrame f;
  f.toScreen = {{scale, 0}, {0, -scale}, {0, screen.y}};
  f.min = {0, 0};
  f.max = screen / scale;
  return f;
}

RectAnchoring anchoringOf(const UiRect* rect) {
  if (!rect) return {};
  return {rect->anchorMin, rect->anchorMax, rect->pivot, rect->sizeDelta};
}

UiFrame childFrame(const UiFrame& parent, const RectAnchoring& r, const Transform& t) {
  const vec2 span = parent.max - parent.min;
  const vec2 aMin = parent.min + r.anchorMin * span;
  const vec2 aMax = parent.min + r.anchorMax * span;
  const vec2 size = (aMax - aMin) + r.sizeDelta;
  const vec3 lp = t.localPosition();
  const vec2 pivotAt = aMin + (aMax - aMin) * r.pivot + vec2(lp.x, lp.y);

  // Rotation and scale as the transform holds them, seen straight on: the XY block of the
  // 3D map, so a tilt about X or Y squashes the rect the way an orthographic view would.
  Affine2 local{{1, 0}, {0, 1}, pivotAt};
  const quat q = t.localRotation();
  const vec3 s = t.localScale();
  if (q != quat(1, 0, 0, 0) || s.x != 1 || s.y != 1) {  // most elements are neither turned nor scaled
    glm::mat3 m = glm::mat3_cast(q);
    m[0] *= s.x;
    m[1] *= s.y;
    local.x = {m[0].x, m[0].y};
    local.y = {m[1].x, m[1].y};
  }

  UiFrame f;
  f.toScreen = parent.toScreen * local;
  f.min = -size * r.pivot;
  f.max = size * (vec2(1) - r.pivot);
  return f;
}

bool facingRotation(vec3 objectPosition, vec3 cameraPosition, bool upright, quat& out) {
  vec3 d = objectPosition - cameraPosition;
  if (upright) d.y = 0;
  const float len2 = glm::dot(d, d);
  if (!(len2 > 1e-12f)) return false;
  d /= std::sqrt(len2);
  // Looking straight up or down: any heading is as good; take one that keeps +Y usable.
  const vec3 up = std::fabs(d.y) > 0.9999f ? vec3(0, 0, 1) : vec3(0, 1, 0);
  out = glm::quatLookAtLH(d, up);
  return true;
}

}  // namespace eng
