/*
 * Polls the player's level and gold total, and rewrites the label and bar only when one of them
 * changed or a level-up flash ran out.
 */
#include "game/ui/LevelBar.h"

#include <algorithm>
#include <string>

#include "engine/core/Describe.h"
#include "engine/core/Time.h"
#include "game/core/StaticData.h"

TIDEMAW_COMPONENT(LevelBar) {
  d.field("label", &LevelBar::label);
  d.field("fill", &LevelBar::fill);
  d.field("flash_time", &LevelBar::flash_time);
}

// The table starts at level 1, so level 3 reads index 2: 50 gold against a threshold of 200 gives
// 0.25.
float LevelBar::Progress() {
  const int level = StaticData::PlayerLevel;
  if (level < 1 || level >= StaticData::kMaxPlayerLevel) return 1;
  const int threshold = StaticData::GoldToLevel[size_t(level - 1)];
  return threshold > 0 ? std::clamp(float(StaticData::GoldTotal) / float(threshold), 0.f, 1.f) : 1.f;
}

// Taking the current level here keeps one already reached from counting as a rise in the first
// update.
void LevelBar::start() {
  level_ = StaticData::PlayerLevel;
  gold_ = StaticData::GoldTotal;
  Show(false);
}

// Two ints compared a frame: cheaper than a subscription every gold change would need.
void LevelBar::update() {
  const bool rose = StaticData::PlayerLevel > level_;
  if (rose) flashLeft_ = flash_time;
  const bool flashing = flashLeft_ > 0;
  if (flashing) flashLeft_ -= eng::Time::unscaledDeltaTime();
  // The last condition redraws when the flash ends, even if no gold came in since.
  if (rose || StaticData::PlayerLevel != level_ || StaticData::GoldTotal != gold_ || (flashing && flashLeft_ <= 0)) {
    level_ = StaticData::PlayerLevel;
    gold_ = StaticData::GoldTotal;
    Show(flashLeft_ > 0);
  }
}

void LevelBar::Show(bool levelUp) {
  if (eng::Text* t = label.get()) t->text = levelUp ? "Level UP!" : "Lv " + std::to_string(StaticData::PlayerLevel);
  if (eng::Image* f = fill.get()) f->fillAmount = levelUp ? 1.f : Progress();
}
