#include "game/player/PlayerStats.h"

#include <algorithm>

PlayerStats::PlayerStats(int max_hp, int max_en, int max_hunger, int max_water) {
  max_values = {{StatType::health, max_hp}, {StatType::energy, max_en}, {StatType::hunger, max_hunger},
                {StatType::water, max_water}};
  current_values = max_values;  // the crocodile starts full
}

PlayerStats::PlayerStats(const std::map<StatType, int>& values) {
  for (const auto& [type, value] : values) {
    current_values[type] = value;
    max_values[type] = value;
  }
}

int PlayerStats::GetCurrentValue(StatType type) const { return current_values.at(type); }
int PlayerStats::GetMaxValue(StatType type) const { return max_values.at(type); }

// Every write of a current value: clamp, store, announce (also when nothing changed).
void PlayerStats::SetCurrentValue(StatType type, int value) {
  const int clamped = std::clamp(value, 0, std::max(0, max_values.at(type)));
  current_values.at(type) = clamped;
  OnValueChanged.raise(type, clamped);
}

// Only the maximum: the caller decides whether the current value follows.
void PlayerStats::SetMaxValue(StatType type, int value) { max_values.at(type) = value; }

void PlayerStats::AddValue(StatType type, int value) {
  // Widened so a huge gain cannot wrap before the clamp.
  const long long sum = static_cast<long long>(GetCurrentValue(type)) + value;
  SetCurrentValue(type, static_cast<int>(std::clamp<long long>(sum, 0, std::max(0, max_values.at(type)))));
}

void PlayerStats::Incriment(StatType type) { AddValue(type, 1); }
void PlayerStats::Decriment(StatType type) { AddValue(type, -1); }
