/*
 * Exposes the camera's lens settings as fields and lists it with the current RenderModule while
 * enabled; without a module the hooks do nothing.
 */
#include "engine/view/Camera.h"

#include "engine/core/Describe.h"
#include "engine/view/RenderModule.h"

namespace eng {

TIDEMAW_COMPONENT(Camera) {
  d.field("fov", &Camera::fov);
  d.field("near", &Camera::nearClip);
  d.field("far", &Camera::farClip);
}

void Camera::onEnable() {
  if (RenderModule* m = RenderModule::current()) m->addCamera(this);
}

void Camera::onDisable() {
  if (RenderModule* m = RenderModule::current()) m->removeCamera(this);
}

}  // namespace eng
