/*
 * Fills the statistics panel from the progress in StaticData and the live player's stats. Show
 * does it all in one pass, at start and whenever it is called again; nothing here runs each frame,
 * so the panel holds the values of the last call.
 */
#include "game/ui/StatisticBox.h"

#include <algorithm>
#include <string>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/core/StaticData.h"
#include "game/player/PlayerController.h"

TIDEMAW_COMPONENT(StatisticBox) {
  d.field("level", &StatisticBox::level);
  d.field("health", &StatisticBox::health);
  d.field("energy", &StatisticBox::energy);
  d.field("hunger", &StatisticBox::hunger);
  d.field("water", &StatisticBox::water);
  d.field("herd", &StatisticBox::herd);
  d.field("breed", &StatisticBox::breed);
  d.field("herd_parent", &StatisticBox::herd_parent);
  d.field("herd_width_base", &StatisticBox::herd_width_base);
  d.field("message_herd", &StatisticBox::message_herd);
  d.field("message_breed", &StatisticBox::message_breed);
  d.method("Show", &StatisticBox::Show);
}

namespace {

void setLabel(const eng::Ref<eng::Text>& label, const std::string& text) {
  if (label) label->SetText(text);
}

// Icons are only ever switched on: the counts never fall during play. A count beyond the
// icons the scene gives shows them all.
void showIcons(const std::vector<eng::Ref<eng::GameObject>>& icons, int count) {
  // With 7 allies and 5 icons this gives 5. The cast is needed because std::min takes two
  // arguments of one type.
  const int shown = std::min(count, int(icons.size()));
  for (int i = 0; i < shown; ++i) {
    if (icons[size_t(i)]) icons[size_t(i)]->setActive(true);
  }
}

}  // namespace

void StatisticBox::Show() {
  gameObject()->setActive(true);
  // Must come before the level and ally_info are read below.
  StaticData::Init();
  setLabel(level, "Level: " + std::to_string(StaticData::PlayerLevel));
  // With no player or no stats, these four labels keep the text they had, and the rest of the
  // panel is still filled.
  if (PlayerController* player = PlayerController::Instance(); player && player->stats) {
    const PlayerStats& s = *player->stats;
    setLabel(health, "Health: " + std::to_string(s[StatType::health]));
    setLabel(energy, "Energy: " + std::to_string(s[StatType::energy]));
    setLabel(hunger, "Hunger: " + std::to_string(s[StatType::hunger]));
    setLabel(water, "Water: " + std::to_string(s[StatType::water]));
  }
  const int allies = StaticData::ally_info ? StaticData::ally_info->AllyCount() : 0;
  const int children = StaticData::ally_info ? StaticData::ally_info->ChildCount() : 0;
  // Unlike the icons, the two messages are switched both ways, so each goes away once its count is
  // above zero.
  if (message_herd) message_herd->gameObject()->setActive(allies == 0);
  if (message_breed) message_breed->gameObject()->setActive(children == 0);
  // The width follows the full ally count, not the number of icons: 3 allies at a base of 100 give
  // 300, and none give 0.
  if (herd_parent) herd_parent->setSizeWithCurrentAnchors(eng::UiAxis::horizontal, herd_width_base * float(allies));
  showIcons(herd, allies);
  showIcons(breed, children);
}
