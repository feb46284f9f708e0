/*
 * Registers the sprite fields and lets code swap the sprite, keeping the asset's name and pointer
 * in step.
 */
#include "engine/ui/SpriteRenderer.h"

#include "engine/core/Describe.h"

namespace eng {

TIDEMAW_COMPONENT(SpriteRenderer) {
  d.inherit<WorldRenderer>();
  d.field("sprite", &SpriteRenderer::sprite);
  d.field("flipX", &SpriteRenderer::flipX);
  d.field("flipY", &SpriteRenderer::flipY);
}

void SpriteRenderer::setSprite(std::shared_ptr<const Sprite> s) {
  // Read before the move below empties s.
  sprite.name = s ? s->name : std::string();
  sprite.ptr = std::move(s);
}

}  // namespace eng
