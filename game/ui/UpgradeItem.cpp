#include "game/ui/UpgradeItem.h"

#include <string>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"

TIDEMAW_COMPONENT(UpgradeItem) {
  d.field("slider", &UpgradeItem::slider);
  d.field("price_label", &UpgradeItem::price_label);
  d.field("button", &UpgradeItem::button);
}

void UpgradeItem::SetValue(float percentage, int price) {
  // A full slider is the top level: nothing more to buy.
  if (button) button->setActive(percentage != 1.f);
  if (slider) slider->setValue(percentage);
  if (price_label) price_label->SetText(std::to_string(price));
}
