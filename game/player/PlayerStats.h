/*
 * Keeps two maps with the same keys, where writes to a current value clamp and store before
 * raising the event.
 */
#pragma once
#include <map>

#include "engine/core/Event.h"
#include "game/core/StatType.h"

// Current and maximum value of each stat, currents kept in 0..maximum, every write announced.
class PlayerStats {
 public:
  eng::Event<StatType, int> OnValueChanged;
  std::map<StatType, int> current_values;
  std::map<StatType, int> max_values;

  PlayerStats(int max_hp, int max_en, int max_hunger, int max_water);
  explicit PlayerStats(const std::map<StatType, int>& values);

  int operator[](StatType type) const { return GetCurrentValue(type); }
  // Throws std::out_of_range for a stat the constructor was not given.
  int GetCurrentValue(StatType type) const;
  void SetCurrentValue(StatType type, int value);
  int GetMaxValue(StatType type) const;
  // Raises no event: at 80 of 100, a new maximum of 50 leaves 80 until the next current-value
  // write.
  void SetMaxValue(StatType type, int value);
  void AddValue(StatType type, int value);
  void Incriment(StatType type);
  void Decriment(StatType type);
};
