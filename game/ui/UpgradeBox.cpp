/*
 * Draws the upgrade panel from StaticData and sells stat levels for the gold held there. Init maps
 * each stat to its row, then calls Show, which redraws from that shared state. IncreaseStat
 * changes the state, saves it and calls Show again, while update keeps just the gold figure
 * current.
 */
#include "game/ui/UpgradeBox.h"

#include <string>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/core/StaticData.h"
#include "game/player/PlayerController.h"

TIDEMAW_COMPONENT(UpgradeBox) {
  d.field("health", &UpgradeBox::health);
  d.field("energy", &UpgradeBox::energy);
  d.field("hunger", &UpgradeBox::hunger);
  d.field("water", &UpgradeBox::water);
  d.field("gold", &UpgradeBox::gold);
  d.field("crit", &UpgradeBox::crit);
  d.field("crit_locked", &UpgradeBox::crit_locked);
  d.field("crit_unlocked", &UpgradeBox::crit_unlocked);
  d.method("Init", &UpgradeBox::Init);
  d.method("Show", &UpgradeBox::Show);
  d.method("IncreaseStat", &UpgradeBox::IncreaseStat);
}

void UpgradeBox::Init() {
  // Filled before Show, which finds the rows through this map; an unassigned row is skipped there.
  items = {{StatType::health, health}, {StatType::energy, energy}, {StatType::hunger, hunger}, {StatType::water, water}};
  Show();
}

void UpgradeBox::Show() {
  gameObject()->setActive(true);
  StaticData::Init();
  if (gold) gold->SetText(std::to_string(StaticData::GoldCurrent));
  for (StatType t : kAllStats) {
    auto it = items.find(t);
    if (it == items.end() || !it->second) continue;
    // Level 3 gives 0.3; level 10 gives exactly 1, at which UpgradeItem hides the buy button.
    it->second->SetValue(float(StaticData::StatLevels[t]) / 10.f, StaticData::GetUpgradePrice(t));
  }
  // Strictly above: level 20 still shows the locked badge, 21 the unlocked one.
  if (crit) crit->sprite = StaticData::PlayerLevel > kCritLevel ? crit_unlocked : crit_locked;
}

void UpgradeBox::IncreaseStat(int s_type) {
  if (s_type < 0 || s_type > int(StatType::water)) {
    eng::log::warn(gameObject()->path() + ": UpgradeBox.IncreaseStat(" + std::to_string(s_type) + "): no such stat");
    return;
  }
  const StatType type = StatType(s_type);
  // The top level has no next price: nothing to buy, no gold taken.
  if (StaticData::StatLevels[type] >= StaticData::kMaxStatLevel) return;
  const int price = StaticData::GetUpgradePrice(type);
  // Gold equal to the price is enough: 50 against 50 buys and leaves 0.
  if (StaticData::GoldCurrent < price) return;
  StaticData::GoldCurrent -= price;
  ++StaticData::StatLevels[type];
  if (PlayerController* player = PlayerController::Instance()) player->StatIncreased(type);
  StaticData::Save();
  Show();
}

void UpgradeBox::update() {
  // Gold earned while the panel is open shows at once.
  if (!gold) return;
  const std::string now = std::to_string(StaticData::GoldCurrent);
  // The label is set on a change, not every frame.
  if (gold->text != now) gold->SetText(now);
}
