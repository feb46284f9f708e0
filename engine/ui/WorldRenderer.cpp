/*
 * Keeps a renderer in the current UiModule's lists: room is made in prepare, it joins on enable
 * and leaves on disable. Without a module these hooks do nothing.
 */
#include "engine/ui/WorldRenderer.h"

#include "engine/core/Describe.h"
#include "engine/ui/UiModule.h"

namespace eng {

TIDEMAW_COMPONENT(WorldRenderer) {
  d.field("color", &WorldRenderer::color);
  d.field("sortingOrder", &WorldRenderer::sortingOrder);
  d.field("faceCamera", &WorldRenderer::faceCamera);
  d.field("keepUpright", &WorldRenderer::keepUpright);
}

void WorldRenderer::prepare() {
  if (UiModule* m = UiModule::current()) m->prepareWorldRenderer();
}

void WorldRenderer::onEnable() {
  if (UiModule* m = UiModule::current()) m->addWorldRenderer(this);
}

void WorldRenderer::setFaceCamera(bool on) {
  faceCamera = on;
  // While not live only the flag changes; the module looks at it on enabling.
  if (on && isActiveAndEnabled()) {
    if (UiModule* m = UiModule::current()) m->listFacing(this);
  }
}

void WorldRenderer::onDisable() {
  if (UiModule* m = UiModule::current()) m->removeWorldRenderer(this);
}

}  // namespace eng
