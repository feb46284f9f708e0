#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

// One row of the upgrade screen: the stat's level as a slider, the next price, its buy button.
class UpgradeItem : public eng::Component {
 public:
  eng::Ref<eng::Slider> slider;
  eng::Ref<eng::Text> price_label;
  eng::Ref<eng::GameObject> button;

  void SetValue(float percentage, int price);
};
