/*
 * Registers fillAmount and color under the names that animation clips must use.
 */
#include "app/sample/ExampleAnimBar.h"

#include "engine/core/Describe.h"

TIDEMAW_COMPONENT(ExampleAnimBar) {
  d.field("fillAmount", &ExampleAnimBar::fillAmount);
  d.field("color", &ExampleAnimBar::color);
}
