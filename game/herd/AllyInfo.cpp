/*
 * Works out herd capacity from StaticData::PlayerLevel anew on each call, so nothing needs
 * refreshing after a level-up, while the count setters save progress at once.
 */
#include "game/herd/AllyInfo.h"

#include "game/core/StaticData.h"

namespace {

// Places open below the player level: the index of the first threshold above it.
template <size_t N>
int capacity(const std::array<int32_t, N>& thresholds) {
  for (size_t i = 0; i < N; ++i) {
    // Reaching a threshold already opens its place: with 5, 15, 25, 35, level 15 stops at 25 and
    // gives 2. The thresholds must ascend.
    if (thresholds[i] > StaticData::PlayerLevel) return int(i);
  }
  return int(N);
}

template <size_t N>
int nextLevel(const std::array<int32_t, N>& thresholds, int cap) {
  return cap < int(N) ? thresholds[size_t(cap)] : -1;
}

}  // namespace

// Does not save, so a caller can set both counts and then save once.
void AllyInfo::Init(int ally, int child) {
  ally_count = ally;
  child_count = child;
}

void AllyInfo::AllyCount(int v) {
  ally_count = v;
  StaticData::Save();
}

void AllyInfo::ChildCount(int v) {
  child_count = v;
  StaticData::Save();
}

int AllyInfo::AllyCapacity() const { return capacity(levels_to_ally); }
int AllyInfo::ChildCapacity() const { return capacity(levels_to_child); }
int AllyInfo::NextAllyLevel() const { return nextLevel(levels_to_ally, AllyCapacity()); }
int AllyInfo::NextChildLevel() const { return nextLevel(levels_to_child, ChildCapacity()); }
