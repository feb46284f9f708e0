#pragma once
// A sprite in the 3D world, sized by its pixels per unit and placed by its pivot.
#include <memory>

#include "engine/core/Asset.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/WorldRenderer.h"

namespace eng {

class SpriteRenderer : public WorldRenderer {
 public:
  Asset<Sprite> sprite;
  bool flipX = false;
  bool flipY = false;

  void setSprite(std::shared_ptr<const Sprite> s);
  vec2 worldSize() const { return sprite ? sprite->worldSize() : vec2(0, 0); }
};

}  // namespace eng
