#include "game/ads/EarnButton.h"

#include <string>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "game/ads/VHAdsManager.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"

TIDEMAW_COMPONENT(EarnButton) {
  d.field("rewardText", &EarnButton::rewardText);
  d.field("earnButton", &EarnButton::earnButton);
  d.field("reward", &EarnButton::reward);
  d.method("EarnButtonHandler", &EarnButton::EarnButtonHandler);
}

void EarnButton::onEnable() {
  earnButton = getComponent<eng::Button>();
  if (!earnButton) return;
  // Only the listeners added from code go: the scene's own click list stays as authored.
  earnButton->clicked.clear();
  earnButton->clicked.add(this, &EarnButton::EarnButtonHandler);
}

void EarnButton::start() {
  if (rewardText) rewardText->SetText(std::to_string(reward));
}

void EarnButton::update() {
  if (earnButton) earnButton->interactable = VHAdsManager::IsAvailableRewarded();
}

void EarnButton::EarnButtonHandler() {
  if (!VHAdsManager::Instance) return;
  // The advert may end after this button's scene is gone: the reward checks it still exists.
  VHAdsManager::Instance->ShowRewarded([self = eng::Ref<EarnButton>(this), amount = reward] {
    if (self) self->GiveReward();
    else Pay(amount);
  });
}

void EarnButton::GiveReward() { Pay(reward); }

void EarnButton::Pay(int amount) {
  StaticData::GoldCurrent += amount;
  // Saved now: gold that was watched for is not lost to a quit before the next save.
  StaticData::Save();
  if (MainConroller::Instance) MainConroller::Instance->UpdateGoldLabel();
}
