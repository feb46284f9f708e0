#pragma once
#include <map>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/core/StatType.h"
#include "game/ui/UpgradeItem.h"

// The upgrade panel of the in-game menu: a row per stat, the spendable gold, and the
// critical-bite badge. Buying takes gold, raises the stat's level, refills the stat and saves.
class UpgradeBox : public eng::Component {
 public:
  eng::Ref<UpgradeItem> health, energy, hunger, water;
  eng::Ref<eng::Text> gold;
  eng::Ref<eng::Image> crit;
  eng::Asset<eng::Sprite> crit_locked, crit_unlocked;
  std::map<StatType, eng::Ref<UpgradeItem>> items;

  // The critical bite comes above this player level.
  static constexpr int kCritLevel = 20;

  void awake() override { Init(); }
  void update() override;

  void Init();
  void Show();
  void IncreaseStat(int s_type);
};
