#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Describe.h"

namespace eng {

TIDEMAW_ENUM(FillMethod, {{"none", FillMethod::none},
                          {"horizontal", FillMethod::horizontal},
                          {"vertical", FillMethod::vertical},
                          {"radial360", FillMethod::radial360}});
TIDEMAW_ENUM(FillOrigin, {{"left", FillOrigin::left}, {"bottom", FillOrigin::bottom}, {"right", FillOrigin::right}, {"top", FillOrigin::top}});

TIDEMAW_COMPONENT(Image) {
  d.inherit<Graphic>();
  d.field("sprite", &Image::sprite);
  d.field("fillMethod", &Image::fillMethod);
  d.field("fillAmount", &Image::fillAmount);
  d.field("fillOrigin", &Image::fillOrigin);
  d.field("fillClockwise", &Image::fillClockwise);
  d.method("SetFillAmount", &Image::SetFillAmount);
}

void Image::setSprite(std::shared_ptr<const Sprite> s) {
  sprite.name = s ? s->name : std::string();
  sprite.ptr = std::move(s);
}

vec2 Image::preferredSize() const { return sprite ? sprite->pixelSize() : vec2(0, 0); }

namespace {

void quad(std::vector<vec2>& out, vec2 lo, vec2 hi) {
  out.insert(out.end(), {lo, {hi.x, lo.y}, hi, lo, hi, {lo.x, hi.y}});
}

// Where a ray from the centre at `angle` (radians, 0 = right, counter-clockwise) leaves the
// unit square.
vec2 edgePoint(float angle) {
  const vec2 d{std::cos(angle), std::sin(angle)};
  const float t = 0.5f / std::max(std::fabs(d.x), std::fabs(d.y));
  return vec2(0.5f) + d * t;
}

void radial(std::vector<vec2>& out, float amount, FillOrigin origin, bool clockwise) {
  constexpr float kPi = 3.14159265358979f;
  static const float kStart[] = {kPi, -kPi / 2, 0, kPi / 2};  // left, bottom, right, top
  const float start = kStart[static_cast<int>(origin) & 3];
  const float sweep = amount * 2 * kPi * (clockwise ? -1.0f : 1.0f);
  // Boundary points: the start, every corner the sweep passes, the end; then a fan.
  vec2 points[6];
  int n = 0;
  points[n++] = edgePoint(start);
  const float step = kPi / 2;
  // Corners sit at odd multiples of 45 degrees; walk them in the sweep's direction.
  float k = clockwise ? std::floor((start - kPi / 4) / step) : std::ceil((start - kPi / 4) / step);
  for (int i = 0; i < 4; ++i) {
    const float corner = kPi / 4 + k * step;
    const float along = (corner - start) * (clockwise ? -1.0f : 1.0f);
    if (along > 1e-6f && along < std::fabs(sweep) - 1e-6f) points[n++] = edgePoint(corner);
    k += clockwise ? -1.0f : 1.0f;
  }
  points[n++] = edgePoint(start + sweep);
  const vec2 c(0.5f);
  for (int i = 0; i + 1 < n; ++i) out.insert(out.end(), {c, points[i], points[i + 1]});
}

}  // namespace

void Image::fillTriangles(std::vector<vec2>& out) const {
  out.clear();
  const float a = std::isfinite(fillAmount) ? std::clamp(fillAmount, 0.0f, 1.0f) : 0.0f;
  switch (fillMethod) {
    case FillMethod::none:
      quad(out, {0, 0}, {1, 1});
      return;
    case FillMethod::horizontal:
      if (a <= 0) return;
      if (fillOrigin == FillOrigin::right) quad(out, {1 - a, 0}, {1, 1});
      else quad(out, {0, 0}, {a, 1});
      return;
    case FillMethod::vertical:
      if (a <= 0) return;
      if (fillOrigin == FillOrigin::top) quad(out, {0, 1 - a}, {1, 1});
      else quad(out, {0, 0}, {1, a});
      return;
    case FillMethod::radial360:
      if (a <= 0) return;
      if (a >= 1) {
        quad(out, {0, 0}, {1, 1});
        return;
      }
      radial(out, a, fillOrigin, fillClockwise);
      return;
  }
}

float trianglesArea(const std::vector<vec2>& t) {
  float area = 0;
  for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
    const vec2 u = t[i + 1] - t[i], v = t[i + 2] - t[i];
    area += std::fabs(u.x * v.y - u.y * v.x) * 0.5f;
  }
  return area;
}

}  // namespace eng
