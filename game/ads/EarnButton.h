#pragma once
// A button that offers gold for watching a rewarded advert: pressable only while one is ready;
// the gold is added, and saved at once, when the advert grants its reward.
#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

class EarnButton : public eng::Component {
 public:
  eng::Ref<eng::Text> rewardText;
  eng::Ref<eng::Button> earnButton;
  int reward = 0;

  void EarnButtonHandler();

  void onEnable() override;
  void start() override;
  void update() override;

 private:
  void GiveReward();
  static void Pay(int amount);
};
