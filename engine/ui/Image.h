#pragma once
// An on-screen picture: a sprite (or plain colour without one) over its rect, optionally
// filled only in part: from one side (horizontal, vertical) or swept round its centre.
#include <vector>

#include "engine/core/Asset.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace eng {

enum class FillMethod { none = 0, horizontal = 1, vertical = 2, radial360 = 3 };
// Where the fill starts. Horizontal takes left or right, vertical bottom or top (the others
// fall back to left and bottom); a radial fill starts pointing at the named side.
enum class FillOrigin { left = 0, bottom = 1, right = 2, top = 3 };

class Image : public Graphic {
 public:
  Asset<Sprite> sprite;
  FillMethod fillMethod = FillMethod::none;
  float fillAmount = 1;  // 0..1; drawn clamped
  FillOrigin fillOrigin = FillOrigin::left;
  bool fillClockwise = true;  // radial only

  void SetFillAmount(float amount) { fillAmount = amount; }
  void setSprite(std::shared_ptr<const Sprite> s);

  vec2 preferredSize() const override;
  // The visible part as triangles (three points each) in 0..1 of the rect, (0, 0) at its
  // bottom-left; the same numbers are the sprite's texture coordinates across its region.
  void fillTriangles(std::vector<vec2>& out) const;

  // What the renderer draws over a rect of `size` canvas units: triangles whose points carry a
  // place in 0..1 of the rect and a texture coordinate in 0..1 of the sprite's region (both
  // from the bottom-left). A sprite with a border is 9-sliced: its border pixels are drawn at
  // one canvas unit each (shrunk evenly when the rect is too small for them), and a horizontal
  // or vertical fill cuts the sliced picture; a radial fill stretches the whole sprite.
  struct MeshPoint {
    vec2 at, uv;
  };
  void meshTriangles(vec2 size, std::vector<MeshPoint>& out) const;
};

// Area of a triangle list from fillTriangles (for checks and tools).
float trianglesArea(const std::vector<vec2>& triangles);

}  // namespace eng
