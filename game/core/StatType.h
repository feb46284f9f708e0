#pragma once
// The four player stats; stored as these numbers in scenes and saved progress.
enum class StatType { health = 0, energy = 1, hunger = 2, water = 3 };

inline constexpr StatType kAllStats[] = {StatType::health, StatType::energy, StatType::hunger, StatType::water};
