#pragma once
#include <array>
#include <cstdint>

// Herd counters and how many companions and babies the player level allows.
class AllyInfo {
 public:
  int32_t ally_count = 0;
  int32_t child_count = 0;
  std::array<int32_t, 4> levels_to_ally{5, 15, 25, 35};
  std::array<int32_t, 3> levels_to_child{10, 20, 30};

  void Init(int ally_count, int child_count);

  // Writing a count saves the whole progress.
  int AllyCount() const { return ally_count; }
  void AllyCount(int v);
  int ChildCount() const { return child_count; }
  void ChildCount(int v);

  int AllyCapacity() const;
  int ChildCapacity() const;
  bool AllyAllowed() const { return ally_count < AllyCapacity(); }
  bool ChildAllowed() const { return child_count < ChildCapacity(); }
  // The level at which the next place opens; -1 once every place is open.
  int NextAllyLevel() const;
  int NextChildLevel() const;
};
