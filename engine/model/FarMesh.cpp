#include "engine/model/FarMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Transform.h"
#include "engine/model/ModelData.h"
#include "engine/model/Primitives.h"

namespace eng {

namespace {

constexpr float kKeepShare = 0.4f;    // details not painted keep their shape from this share of the part's size
constexpr int kCheapTriangles = 8;    // or when they have no more triangles than this
constexpr float kStripTexel = 0.005f; // metres of the strip one texel covers at most
constexpr int kMinTexels = 8, kMaxTexels = 256;
constexpr float kParallel = 0.9995f;  // a detail's flat ends face along the strip within 1.8 degrees

ShapeParams fewerSides(ShapeParams s) {
  if (shapeIsRound(s.shape) && s.segments >= 8) s.segments = (s.segments * 2 + 2) / 3;
  return s;
}

float largestExtent(const ShapeParams& s) { return std::max({s.size.x, s.size.y, s.size.z}); }

// What fewer sides change: the faces come nearer to the centre by this much, and they turn
// their light differently all over, which shows about as much again.
float outlineChange(const ShapeParams& s) {
  const ShapeParams f = fewerSides(s);
  if (f.segments == s.segments) return 0;
  constexpr float kPi = 3.14159265f;
  return 2 * largestExtent(s) / 2 * (std::cos(kPi / float(s.segments)) - std::cos(kPi / float(f.segments)));
}

glm::mat4 detailFrame(const glm::mat4& frame, const ModelDetail& d) {
  return frame * glm::translate(glm::mat4(1), d.position) * glm::mat4_cast(Transform::fromEuler(d.rotation));
}

// A box or cylinder detail as the solid it stands for (a cylinder's section a true ellipse), in
// the mesh's frame. Where it holds the part's whole cross-section, the full mesh shows its colour
// all round there: a band the far mesh can paint.
struct Slab {
  const ModelDetail* detail = nullptr;
  glm::mat4 toOwn{1};  // mesh frame -> the shape's own frame (its axis along +Y)
  glm::mat3 axes{1};   // the own frame's axes in the mesh frame
  vec3 size{0, 0, 0};  // own extents
  vec3 centre{0, 0, 0};
  bool round = false, straight = false;  // straight: untapered, so every face is a flat end

  // How far its sides stand out of the cross-section `cut` (points in the mesh frame) at most,
  // for a strip along its own axis `k`.
  float relief(const std::vector<vec3>& cut, int k) const {
    const int a = k == 0 ? 1 : 0, b = k == 2 ? 1 : 2;
    vec2 lo(std::numeric_limits<float>::max()), hi(-lo);
    float along = 0;
    for (const vec3& p : cut) {
      const vec3 q = vec3(toOwn * vec4(p, 1));
      lo = glm::min(lo, vec2(q[a], q[b]));
      hi = glm::max(hi, vec2(q[a], q[b]));
      along = std::clamp((q.y + size.y / 2) / size.y, 0.0f, 1.0f);
    }
    const float scale = k == 1 ? 1 + (detail->shape.taper - 1) * along : 1;
    const vec2 r = vec2(size[a], size[b]) / 2.0f * scale;
    return std::max({0.0f, r.x - hi.x, r.x + lo.x, r.y - hi.y, r.y + lo.y});
  }
  bool contains(vec3 p, float margin) const {
    const vec3 q = vec3(toOwn * vec4(p, 1));
    const float h = size.y / 2;
    if (std::abs(q.y) > h + margin) return false;
    const float along = std::clamp((q.y + h) / size.y, 0.0f, 1.0f);
    const float scale = 1 + (detail->shape.taper - 1) * along;
    const float rx = size.x / 2 * scale + margin, rz = size.z / 2 * scale + margin;
    if (round) return q.x * q.x / (rx * rx) + q.z * q.z / (rz * rz) <= 1;
    return std::abs(q.x) <= rx && std::abs(q.z) <= rz;
  }
  // Which of its own axes `axis` is, when two of its flat ends face that way; -1 otherwise.
  int along(vec3 axis) const {
    for (int k = 0; k < 3; ++k) {
      if (k != 1 && (round || !straight)) continue;
      if (std::abs(glm::dot(axes[k], axis)) >= kParallel) return k;
    }
    return -1;
  }
};

std::vector<Slab> slabsOf(const ModelPart& part, const glm::mat4& frame) {
  std::vector<Slab> out;
  for (const ModelDetail& d : part.details) {
    const bool box = d.shape.shape == Shape::Box, cylinder = d.shape.shape == Shape::Cylinder;
    if ((!box && !cylinder) || d.shape.taper < 0.05f) continue;
    const glm::mat4 own = detailFrame(frame, d) * glm::mat4(axisRotation(d.shape.axis));
    Slab s;
    s.detail = &d;
    s.toOwn = glm::inverse(own);
    s.axes = glm::mat3(own);
    s.size = ownSize(d.shape);
    s.centre = vec3(own[3]);
    s.round = cylinder;
    s.straight = std::abs(d.shape.taper - 1) < 1e-4f;
    out.push_back(s);
  }
  return out;
}

// Where the plane dot(p, axis) = t cuts the mesh's edges.
void crossSection(const Mesh& m, vec3 axis, float t, std::vector<vec3>& out) {
  out.clear();
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    for (std::size_t e = 0; e < 3; ++e) {
      const vec3 p = m.positions[m.indices[i + e]], q = m.positions[m.indices[i + (e + 1) % 3]];
      const float sp = glm::dot(p, axis) - t, sq = glm::dot(q, axis) - t;
      if (sp == 0) out.push_back(p);
      else if ((sp < 0) != (sq < 0) && sq != 0) out.push_back(p + (q - p) * (sp / (sp - sq)));
    }
  }
}

struct Painting {
  MeshPaint paint;
  std::vector<bool> painted;  // per slab: its band is all paint, so its triangles can go
  int paintedSlabs = 0, texels = 0;
  float lost = 0;  // metres: the most a painted slab stood out of the shape or reached past its ends
};

// The strip along `axis` over the part's own shape: each texel takes the colour of the last
// slab that holds the whole cross-section there.
Painting paintAlong(const Mesh& shape, const Mesh& fullShape, vec3 axis, const std::vector<Slab>& slabs) {
  Painting out;
  out.painted.assign(slabs.size(), false);
  float from = std::numeric_limits<float>::max(), to = -from;
  for (const vec3& p : shape.positions) {
    from = std::min(from, glm::dot(p, axis));
    to = std::max(to, glm::dot(p, axis));
  }
  if (!(to - from > 1e-4f)) return out;
  const int n = std::clamp(int(std::ceil((to - from) / kStripTexel)), kMinTexels, kMaxTexels);
  MeshPaint& paint = out.paint;
  paint.axis = axis;
  paint.from = from;
  paint.to = to;
  paint.strip.assign(std::size_t(n), Color{0, 0, 0, 0});
  paint.vertices = uint32_t(shape.positions.size());
  std::vector<float> half(slabs.size());
  std::vector<int> own(slabs.size());
  std::vector<int> inRange(slabs.size(), 0), covered(slabs.size(), 0);
  std::vector<float> relief(slabs.size(), 0.0f);
  for (std::size_t k = 0; k < slabs.size(); ++k) {
    own[k] = slabs[k].along(axis);
    half[k] = own[k] < 0 ? -1 : slabs[k].size[own[k]] / 2;
  }
  std::vector<vec3> cut, fullCut;
  for (int i = 0; i < n; ++i) {
    const float t = from + (float(i) + 0.5f) * (to - from) / float(n);
    bool cutMade = false;
    for (std::size_t k = 0; k < slabs.size(); ++k) {
      if (half[k] < 0 || std::abs(t - glm::dot(slabs[k].centre, axis)) > half[k]) continue;
      ++inRange[k];
      if (!cutMade) crossSection(shape, axis, t, cut);
      cutMade = true;
      // A band may leave a thin rim of the surface uncovered (a muzzle a centimetre short of
      // the top of the snout): from afar that is all band.
      const float margin = 0.002f + 0.05f * largestExtent(slabs[k].detail->shape);
      if (cut.empty() || !std::all_of(cut.begin(), cut.end(), [&](vec3 p) { return slabs[k].contains(p, margin); })) continue;
      ++covered[k];
      // Against the full shape: what the fewer sides change is counted apart.
      crossSection(fullShape, axis, t, fullCut);
      if (!fullCut.empty()) relief[k] = std::max(relief[k], slabs[k].relief(fullCut, own[k]));
      Color c = slabs[k].detail->shape.colour;
      c.a = 1;
      paint.strip[std::size_t(i)] = c;
    }
  }
  for (const Color& c : paint.strip) out.texels += c.a > 0 ? 1 : 0;
  // A slab is all paint when it holds the section over most of its length and reaches little
  // past the shape's ends (beyond them it is outline, not colour: a tail's tuft).
  for (std::size_t k = 0; k < slabs.size(); ++k) {
    if (half[k] < 0 || covered[k] == 0 || covered[k] * 2 < inRange[k]) continue;
    const float c = glm::dot(slabs[k].centre, axis);
    const float overhang = std::max({0.0f, from - (c - half[k]), c + half[k] - to});
    if (overhang > 0.25f * 2 * half[k]) continue;
    out.painted[k] = true;
    out.lost = std::max(out.lost, relief[k] + overhang);
    ++out.paintedSlabs;
  }
  return out;
}

// The direction painting the most slabs (then the most texels), among their flat ends' facings.
Painting bestPainting(const Mesh& shape, const Mesh& fullShape, const std::vector<Slab>& slabs) {
  std::vector<vec3> axes;
  for (const Slab& s : slabs) {
    for (int k = 0; k < 3; ++k) {
      if (k != 1 && (s.round || !s.straight)) continue;
      vec3 a = glm::normalize(s.axes[k]);
      const int big = std::abs(a.x) >= std::abs(a.y) && std::abs(a.x) >= std::abs(a.z) ? 0 : std::abs(a.y) >= std::abs(a.z) ? 1 : 2;
      if (a[big] < 0) a = -a;  // one sign for each direction
      if (std::none_of(axes.begin(), axes.end(), [&](vec3 b) { return std::abs(glm::dot(a, b)) >= kParallel; })) axes.push_back(a);
    }
  }
  Painting best;
  best.painted.assign(slabs.size(), false);
  for (vec3 a : axes) {
    Painting p = paintAlong(shape, fullShape, a, slabs);
    if (p.paintedSlabs > best.paintedSlabs || (p.paintedSlabs == best.paintedSlabs && p.texels > best.texels)) best = std::move(p);
  }
  return best;
}

}  // namespace

Mesh buildFarMesh(const ModelPart& p, const glm::mat4& frame) {
  float largest = p.shape.shape == Shape::None ? 0 : largestExtent(p.shape);
  for (const ModelDetail& d : p.details) largest = std::max(largest, largestExtent(d.shape));
  Mesh far;
  MeshBuilder b(far);
  appendShape(b, fewerSides(p.shape), frame);
  const std::vector<Slab> slabs = far.empty() ? std::vector<Slab>{} : slabsOf(p, frame);
  Mesh fullShape;
  if (!slabs.empty()) {
    MeshBuilder fb(fullShape);
    appendShape(fb, p.shape, frame);
  }
  Painting painting = bestPainting(far, fullShape, slabs);
  float lost = p.shape.shape == Shape::None ? 0 : outlineChange(p.shape);
  for (const ModelDetail& d : p.details) {
    const auto slab = std::find_if(slabs.begin(), slabs.end(), [&](const Slab& s) { return s.detail == &d; });
    if (slab != slabs.end() && painting.painted[std::size_t(slab - slabs.begin())]) continue;
    // Small details stay when they cost next to nothing (ears, horns, a tuft): the outline
    // keeps them, and they would otherwise decide how near the far mesh may be used.
    if (largestExtent(d.shape) < kKeepShare * largest && shapeTriangleCount(fewerSides(d.shape)) > kCheapTriangles) {
      lost = std::max(lost, largestExtent(d.shape));
      continue;
    }
    appendShape(b, fewerSides(d.shape), detailFrame(frame, d));
    lost = std::max(lost, outlineChange(d.shape));
  }
  b.finish();
  lost = std::max(lost, painting.lost);
  if (painting.texels > 0) far.paint = std::make_shared<const MeshPaint>(std::move(painting.paint));
  far.lostDetail = lost;
  return far;
}

}  // namespace eng
