/*
 * Describes the two data fields of a graphic; tint_ stays run-time state.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Describe.h"

namespace eng {

TIDEMAW_COMPONENT(Graphic) {
  d.field("color", &Graphic::color);
  d.field("raycastTarget", &Graphic::raycastTarget);
}

}  // namespace eng
