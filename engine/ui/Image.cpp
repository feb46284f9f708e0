/*
 * Builds the triangles for a sprite that may be partly filled and may have a border.
 * meshTriangles() is the way in for drawing: without a usable border it takes the plain shape from
 * fillTriangles() and uses the same numbers as texture coordinates; otherwise it cuts the rect
 * into nine cells and trims them to the fill. Both clear the output list first, so an empty list
 * means nothing shows.
 */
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
  // The name has to be read before the pointer is moved away. A null sprite clears both.
  sprite.name = s ? s->name : std::string();
  sprite.ptr = std::move(s);
}

vec2 Image::preferredSize() const { return sprite ? sprite->pixelSize() : vec2(0, 0); }

namespace {

// Two triangles that share the lo to hi diagonal, both counter-clockwise with y up.
void quad(std::vector<vec2>& out, vec2 lo, vec2 hi) {
  out.insert(out.end(), {lo, {hi.x, lo.y}, hi, lo, hi, {lo.x, hi.y}});
}

// Where a ray from the centre at `angle` (radians, 0 = right, counter-clockwise) leaves the
// unit square.
vec2 edgePoint(float angle) {
  const vec2 d{std::cos(angle), std::sin(angle)};
  // Dividing by the larger component stretches the ray to the nearest side: angle 0 gives (1,
  // 0.5), 45 degrees gives the corner (1, 1).
  const float t = 0.5f / std::max(std::fabs(d.x), std::fabs(d.y));
  return vec2(0.5f) + d * t;
}

// Half a clockwise fill from the left starts at 180 degrees, passes the corners at 135 and 45 and
// ends at 0. Those four points make three triangles that cover the top half. The start, four
// corners and the end are the most there can be, hence six slots.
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
    // The small margin drops a corner that coincides with the start or end, which would add a
    // triangle of no area.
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
  // An amount that is not finite counts as 0, so every method but none draws nothing for it.
  const float a = std::isfinite(fillAmount) ? std::clamp(fillAmount, 0.0f, 1.0f) : 0.0f;
  switch (fillMethod) {
    case FillMethod::none:
      quad(out, {0, 0}, {1, 1});
      return;
    case FillMethod::horizontal:
      if (a <= 0) return;
      // An amount of 0.25 from the right covers x from 0.75 to 1.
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

void Image::meshTriangles(vec2 size, std::vector<MeshPoint>& out) const {
  out.clear();
  const Sprite* sp = sprite.get();
  // The size and region checks also keep the divisions below away from zero.
  const bool sliced = sp && sp->border.any() && fillMethod != FillMethod::radial360 && size.x > 0 && size.y > 0 &&
                      sp->rect.w > 0 && sp->rect.h > 0;
  if (!sliced) {
    thread_local std::vector<vec2> tri;  // kept: drawing every frame allocates nothing
    fillTriangles(tri);
    out.reserve(tri.size());
    for (vec2 t : tri) out.push_back({t, t});
    return;
  }
  // The visible part of the rect, as fillTriangles would show it (0..1).
  const float a = std::isfinite(fillAmount) ? std::clamp(fillAmount, 0.0f, 1.0f) : 0.0f;
  vec2 lo{0, 0}, hi{1, 1};
  if (fillMethod == FillMethod::horizontal) {
    if (fillOrigin == FillOrigin::right) lo.x = 1 - a;
    else hi.x = a;
  } else if (fillMethod == FillMethod::vertical) {
    if (fillOrigin == FillOrigin::top) lo.y = 1 - a;
    else hi.y = a;
  }
  if (fillMethod != FillMethod::none && a <= 0) return;

  const PixelBorder& b = sp->border;
  const float w = float(sp->rect.w), h = float(sp->rect.h);
  // Corners keep their pixel size unless the rect cannot hold two of them side by side.
  float k = 1;
  // Borders of 20 and 20 on a rect 30 wide give 0.75, so each is drawn 15 wide. Both axes share
  // the one factor, which keeps corners in proportion.
  if (b.left + b.right > 0) k = std::min(k, size.x / float(b.left + b.right));
  if (b.top + b.bottom > 0) k = std::min(k, size.y / float(b.top + b.bottom));
  // Place cuts use the shrunken borders, texture cuts the full ones. With borders of 10, a rect
  // 100 wide and a sprite 40 wide, xs is 0, 0.1, 0.9, 1 and us is 0, 0.25, 0.75, 1.
  const float xs[4] = {0, b.left * k / size.x, 1 - b.right * k / size.x, 1};
  const float ys[4] = {0, b.bottom * k / size.y, 1 - b.top * k / size.y, 1};
  const float us[4] = {0, b.left / w, 1 - b.right / w, 1};
  const float vs[4] = {0, b.bottom / h, 1 - b.top / h, 1};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const float x0 = std::max(xs[col], lo.x), x1 = std::min(xs[col + 1], hi.x);
      const float y0 = std::max(ys[row], lo.y), y1 = std::min(ys[row + 1], hi.y);
      // Skips cells the fill hides and those of a zero border; the latter would make u and v
      // divide by zero.
      if (x1 <= x0 || y1 <= y0) continue;
      // Cut cells keep the texture under the part that shows.
      auto u = [&](float x) { return us[col] + (us[col + 1] - us[col]) * (x - xs[col]) / (xs[col + 1] - xs[col]); };
      auto v = [&](float y) { return vs[row] + (vs[row + 1] - vs[row]) * (y - ys[row]) / (ys[row + 1] - ys[row]); };
      const MeshPoint p00{{x0, y0}, {u(x0), v(y0)}}, p10{{x1, y0}, {u(x1), v(y0)}}, p11{{x1, y1}, {u(x1), v(y1)}},
          p01{{x0, y1}, {u(x0), v(y1)}};
      out.insert(out.end(), {p00, p10, p11, p00, p11, p01});
    }
  }
}

// Sums half the cross product of each triangle. Winding does not matter, overlaps count twice and
// leftover points at the end are ignored.
float trianglesArea(const std::vector<vec2>& t) {
  float area = 0;
  for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
    const vec2 u = t[i + 1] - t[i], v = t[i + 2] - t[i];
    area += std::fabs(u.x * v.y - u.y * v.x) * 0.5f;
  }
  return area;
}

}  // namespace eng
