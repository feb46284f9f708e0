/*
 * Holds the saved progress in static members and moves it to and from the preference store. Init
 * builds the tables and then loads once per run; a store without progress is filled with
 * first-start values. AddGold changes the totals in memory and saves at once, while code that sets
 * the members directly has to call Save itself. MissionLevel is not stored, so it lasts only as
 * long as the program runs.
 */
#include "game/core/StaticData.h"

#include <algorithm>
#include <climits>
#include <string>

#include "engine/audio/AudioModule.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace {

// Store keys of the four stat levels, in StatType order.
constexpr const char* kStatKeys[] = {"HealthLevel", "EnergyLevel", "HungerLevel", "WaterLevel"};

// Indexes by the enum's number, so the key order and the StatType values must change together.
const char* statKey(StatType t) { return kStatKeys[int(t)]; }

// A stat with no entry counts as level 1, so lookups work before Init has filled the map.
int statLevel(StatType t) {
  auto it = StaticData::StatLevels.find(t);
  return it == StaticData::StatLevels.end() ? 1 : it->second;
}

// Pulls a stored value into its range, noting what was changed for the one log line.
int clampStored(const char* key, int v, int lo, int hi, std::string& changes) {
  const int c = std::clamp(v, lo, hi);
  if (c != v) {
    if (!changes.empty()) changes += ", ";
    changes += std::string(key) + " " + std::to_string(v) + " -> " + std::to_string(c);
  }
  return c;
}

}  // namespace

void StaticData::Init() {
  // Later calls return here, so every scene can call Init without overwriting progress in memory.
  if (loaded) return;
  ally_info = std::make_unique<AllyInfo>();
  StatLevels.clear();
  StatUpgradePrices.clear();
  for (StatType t : kAllStats) StatLevels[t] = 1;
  for (StatType t : kAllStats) StatUpgradePrices[t] = {200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100};
  InitAudio();
  // Comes after the tables and ally_info exist, because on an empty store it saves them straight
  // away.
  Load();
  loaded = true;
}

void StaticData::InitAudio() {
  Audio.clear();
  auto* audio = eng::engine().module<eng::AudioModule>();
  if (!audio) {
    eng::log::warn("StaticData: no audio module; the sound table stays empty");
    return;
  }
  for (auto& clip : audio->loadAll("sound")) Audio.emplace(clip.name, clip);
}

void StaticData::Load() {
  eng::Prefs& p = eng::prefs();
  // Save writes this key each time, so its absence marks a store with no progress.
  if (!p.hasKey("GoldCurrent")) {
    LoadDefault();
    return;
  }
  std::string changes;
  GoldCurrent = p.getInt("GoldCurrent", 0);
  GoldTotal = p.getInt("GoldTotal", 0);
  // A missing key reads as 0 and is raised to 1, which also appears in the log line.
  PlayerLevel = clampStored("PlayerLevel", p.getInt("PlayerLevel", 0), 1, kMaxPlayerLevel, changes);
  HigestLevel = clampStored("HigestLevel", p.getInt("HigestLevel", 0), 1, kMaxMission, changes);
  TutorialCompleted = p.getInt("TutorialCompleted", 0) == 1;
  if (!ally_info) ally_info = std::make_unique<AllyInfo>();
  ally_info->Init(p.getInt("AllyCount", 0), p.getInt("ChildCount", 0));
  for (StatType t : kAllStats) {
    StatLevels[t] = clampStored(statKey(t), p.getInt(statKey(t), 0), 1, kMaxStatLevel, changes);
  }
  if (!changes.empty()) eng::log::warn("StaticData: stored progress out of range, clamped: " + changes);
}

void StaticData::SetDefaults() {
  GoldCurrent = 0;
  GoldTotal = 0;
  PlayerLevel = 1;
  HigestLevel = 1;
  TutorialCompleted = false;
  for (StatType t : kAllStats) StatLevels[t] = 1;
}

void StaticData::LoadDefault() {
  SetDefaults();
  Save();
}

void StaticData::Save() {
  eng::Prefs& p = eng::prefs();
  p.setInt("GoldCurrent", GoldCurrent);
  p.setInt("GoldTotal", GoldTotal);
  p.setInt("PlayerLevel", PlayerLevel);
  p.setInt("HigestLevel", HigestLevel);
  p.setInt("TutorialCompleted", TutorialCompleted ? 1 : 0);
  p.setInt("ChildCount", ally_info ? ally_info->child_count : 0);
  p.setInt("AllyCount", ally_info ? ally_info->ally_count : 0);
  for (StatType t : kAllStats) p.setInt(statKey(t), statLevel(t));
  p.save();
}

namespace {
// Counts stop at the ends of int instead of wrapping to the other sign.
int saturatingAdd(int a, int b) {
  int sum = 0;
  // A sum overflows only when both operands share a sign, so the sign of b tells which end was
  // passed: INT_MAX plus 5 stays INT_MAX.
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT_MAX : INT_MIN;
  return sum;
}
}  // namespace

void StaticData::AddGold(int value) {
  GoldTotal = saturatingAdd(GoldTotal, value);
  GoldCurrent = saturatingAdd(GoldCurrent, value);
  // The table leads up to the top level; from there gold is still counted but lifts no level.
  if (PlayerLevel >= 1 && PlayerLevel < kMaxPlayerLevel) {
    // GoldTotal is progress within the current level, not a lifetime sum. At level 1 the threshold
    // is 100: 90 plus 50 gives 140, so the player reaches level 2 with 40 carried over, while
    // exactly 100 does not lift. One call raises at most one level.
    const int threshold = GoldToLevel[size_t(PlayerLevel - 1)];
    if (GoldTotal > threshold) {
      GoldTotal -= threshold;
      ++PlayerLevel;
    }
  }
  Save();
}

// Level 1 gives 100 and level 10 gives 280.
int StaticData::GetStatValue(StatType type) { return statLevel(type) * 20 + 80; }

int StaticData::GetUpgradePrice(StatType type) {
  // Levels start at 1 and the price array at 0: level 3 reads index 2, which is 400. The fallback
  // formula gives the same prices.
  const int i = std::clamp(statLevel(type), 1, kMaxStatLevel) - 1;
  auto it = StatUpgradePrices.find(type);
  return it == StatUpgradePrices.end() ? 100 * (i + 1) + 100 : it->second[size_t(i)];
}

void StaticData::ResetProgress() {
  eng::Prefs& p = eng::prefs();
  p.deleteAll();
  p.save();
  SetDefaults();
  if (ally_info) ally_info->Init(0, 0);
}

void StaticData::ResetRunState() {
  StatLevels.clear();
  StatUpgradePrices.clear();
  GoldTotal = 0;
  GoldCurrent = 1000;
  PlayerLevel = 1;
  MissionLevel = 1;
  HigestLevel = 1;
  TutorialCompleted = false;
  Audio.clear();
  ally_info.reset();
  // Makes the next Init rebuild the cleared tables and read the store again.
  loaded = false;
  GoldToLevel = kGoldToLevel;
}
