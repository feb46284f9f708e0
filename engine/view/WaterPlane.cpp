/*
 * Registers the plane with the current render module while enabled, and takes it out on disable
 * because that list holds raw pointers.
 */
#include "engine/view/WaterPlane.h"

#include "engine/core/Describe.h"
#include "engine/view/RenderModule.h"

namespace eng {

TIDEMAW_COMPONENT(WaterPlane) {
  d.field("size", &WaterPlane::size);
  d.field("colour", &WaterPlane::colour);
}

void WaterPlane::onEnable() {
  if (RenderModule* m = RenderModule::current()) m->addWater(this);
}

void WaterPlane::onDisable() {
  if (RenderModule* m = RenderModule::current()) m->removeWater(this);
}

}  // namespace eng
