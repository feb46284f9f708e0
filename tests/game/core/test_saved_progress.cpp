// Saved progress on the real store: first start, reload, the level and stat rules, and stored
// values that are out of range.
#include <climits>
#include <vector>

#include "tests/game/core/CoreTest.h"

namespace coretest {
namespace {

using Progress = CoreTest;

TEST_F(Progress, FirstStartBeginsFromDefaultsAndStoresEveryKey) {
  start();
  StaticData::Init();

  EXPECT_EQ(StaticData::GoldCurrent, 0);  // not the 1000 a program starts with
  EXPECT_EQ(StaticData::GoldTotal, 0);
  EXPECT_EQ(StaticData::PlayerLevel, 1);
  EXPECT_EQ(StaticData::HigestLevel, 1);
  EXPECT_EQ(StaticData::MissionLevel, 1);
  EXPECT_FALSE(StaticData::TutorialCompleted);
  for (StatType t : kAllStats) EXPECT_EQ(StaticData::StatLevels.at(t), 1);
  ASSERT_TRUE(StaticData::ally_info);
  EXPECT_EQ(StaticData::ally_info->AllyCount(), 0);
  EXPECT_EQ(StaticData::ally_info->ChildCount(), 0);
  EXPECT_TRUE(StaticData::loaded);
  // Every clip of the sound folder, by name.
  ASSERT_EQ(StaticData::Audio.size(), 3u);
  EXPECT_TRUE(StaticData::Audio.at("event"));
  EXPECT_EQ(StaticData::Audio.at("BtnDown").name, "BtnDown");

  const auto disk = storedOnDisk();
  EXPECT_EQ(disk.size(), std::size(kProgressKeys));
  for (const char* key : kProgressKeys) EXPECT_TRUE(disk.contains(key)) << key;
  EXPECT_EQ(disk["GoldCurrent"], 0);
  EXPECT_EQ(disk["HealthLevel"], 1);
  EXPECT_EQ(countLogs("StaticData"), 0);
}

TEST_F(Progress, NextRunReadsWhatTheLastOneSaved) {
  start();
  StaticData::Init();
  StaticData::AddGold(500);  // level 2, 400 carried
  StaticData::TutorialCompleted = true;
  StaticData::StatLevels[StatType::hunger] = 4;
  StaticData::ally_info->ChildCount(2);  // saves everything
  StaticData::HigestLevel = 6;
  StaticData::MissionLevel = 5;  // not stored
  StaticData::Save();

  start();
  EXPECT_EQ(StaticData::GoldCurrent, 1000);  // nothing read before Init
  StaticData::Init();
  EXPECT_EQ(StaticData::GoldCurrent, 500);
  EXPECT_EQ(StaticData::GoldTotal, 400);
  EXPECT_EQ(StaticData::PlayerLevel, 2);
  EXPECT_EQ(StaticData::HigestLevel, 6);
  EXPECT_EQ(StaticData::MissionLevel, 1);
  EXPECT_TRUE(StaticData::TutorialCompleted);
  EXPECT_EQ(StaticData::StatLevels.at(StatType::hunger), 4);
  EXPECT_EQ(StaticData::StatLevels.at(StatType::water), 1);
  EXPECT_EQ(StaticData::ally_info->ChildCount(), 2);

  // A second Init in the same run (a scene reload) reads nothing, even from an emptied store.
  StaticData::GoldCurrent = 77;
  eng::prefs().deleteAll();
  StaticData::Init();
  EXPECT_EQ(StaticData::GoldCurrent, 77);
  EXPECT_FALSE(eng::prefs().hasKey("GoldCurrent"));
}

TEST_F(Progress, OnlyATutorialFlagOfOneReadsAsCompleted) {
  for (int stored : {0, 1, 2, -1}) {
    seedStore({{"GoldCurrent", 5}, {"TutorialCompleted", stored}, {"PlayerLevel", 1}, {"HigestLevel", 1},
               {"HealthLevel", 1}, {"EnergyLevel", 1}, {"HungerLevel", 1}, {"WaterLevel", 1}});
    start();
    StaticData::Init();
    EXPECT_EQ(StaticData::TutorialCompleted, stored == 1) << stored;
  }
}

struct LevelCase {
  int level, total;
  std::vector<int> credits;
  int wantLevel, wantTotal;
};

TEST_F(Progress, GoldRaisesAtMostOneLevelPerCreditAndStopsAtThirty) {
  const LevelCase cases[] = {
      {1, 0, {100}, 1, 100},          // equal to the threshold is not enough
      {1, 0, {101}, 2, 1},
      {1, 0, {500}, 2, 400},          // one level per call, the rest carried
      {1, 0, {500, 0}, 3, 270},       // ... and lifted by the next call
      {23, 0, {7178}, 24, 1},         // the 7177 step
      {29, 21430, {1}, 30, 1},        // the last threshold
      {30, 5, {1000000}, 30, 1000005},  // past the table: counted, no further level
      {30, 0, {25000, 25000}, 30, 50000},
  };
  start();
  StaticData::Init();
  for (const LevelCase& c : cases) {
    StaticData::PlayerLevel = c.level;
    StaticData::GoldTotal = c.total;
    StaticData::GoldCurrent = 10;
    int credited = 0;
    for (int v : c.credits) {
      StaticData::AddGold(v);
      credited += v;
    }
    SCOPED_TRACE("level " + std::to_string(c.level) + " credit " + std::to_string(c.credits[0]));
    EXPECT_EQ(StaticData::PlayerLevel, c.wantLevel);
    EXPECT_EQ(StaticData::GoldTotal, c.wantTotal);
    EXPECT_EQ(StaticData::GoldCurrent, 10 + credited);
    // Saved at once, on disk.
    const auto disk = storedOnDisk();
    EXPECT_EQ(disk["GoldCurrent"], 10 + credited);
    EXPECT_EQ(disk["PlayerLevel"], c.wantLevel);
    EXPECT_EQ(disk["GoldTotal"], c.wantTotal);
  }
}

// Gold at the top of int once wrapped to a large negative sum on the next credit.
TEST_F(Progress, GoldStopsAtTheEndsOfIntInsteadOfWrapping) {
  start();
  StaticData::Init();
  StaticData::PlayerLevel = 30;
  StaticData::GoldCurrent = INT_MAX - 5;
  StaticData::GoldTotal = INT_MAX;
  StaticData::AddGold(100);
  EXPECT_EQ(StaticData::GoldCurrent, INT_MAX);
  EXPECT_EQ(StaticData::GoldTotal, INT_MAX);
  EXPECT_EQ(storedOnDisk()["GoldCurrent"], INT_MAX);
  StaticData::GoldCurrent = INT_MIN + 5;
  StaticData::AddGold(-100);
  EXPECT_EQ(StaticData::GoldCurrent, INT_MIN);
}

TEST_F(Progress, StatMaximumAndUpgradePriceFollowTheLevel) {
  struct { int level, value, price; } const cases[] = {{1, 100, 200}, {5, 180, 600}, {9, 260, 1000}, {10, 280, 1100}};
  start();
  StaticData::Init();
  for (auto c : cases) {
    for (StatType t : kAllStats) {
      StaticData::StatLevels[t] = c.level;
      EXPECT_EQ(StaticData::GetStatValue(t), c.value) << c.level;
      EXPECT_EQ(StaticData::GetUpgradePrice(t), c.price) << c.level;
    }
  }
  // A level set past the top (a debug tool can) keeps the price lookup inside its list.
  StaticData::StatLevels[StatType::water] = 12;
  EXPECT_EQ(StaticData::GetUpgradePrice(StatType::water), 1100);
}

struct ClampCase {
  const char* key;
  int stored;  // INT_MIN: the key is missing
  int want;
};

int readField(const std::string& key) {
  if (key == "PlayerLevel") return StaticData::PlayerLevel;
  if (key == "HigestLevel") return StaticData::HigestLevel;
  if (key == "HealthLevel") return StaticData::StatLevels.at(StatType::health);
  if (key == "EnergyLevel") return StaticData::StatLevels.at(StatType::energy);
  if (key == "HungerLevel") return StaticData::StatLevels.at(StatType::hunger);
  if (key == "WaterLevel") return StaticData::StatLevels.at(StatType::water);
  if (key == "GoldCurrent") return StaticData::GoldCurrent;
  if (key == "GoldTotal") return StaticData::GoldTotal;
  if (key == "AllyCount") return StaticData::ally_info->AllyCount();
  ADD_FAILURE() << "no field for " << key;
  return 0;
}

TEST_F(Progress, StoredValuesOutOfRangeAreClampedWithOneLogLine) {
  constexpr int kMissing = INT_MIN;
  const ClampCase cases[] = {
      {"PlayerLevel", 0, 1},   {"PlayerLevel", -4, 1},  {"PlayerLevel", 31, 30}, {"PlayerLevel", kMissing, 1},
      {"HigestLevel", 0, 1},   {"HigestLevel", 16, 15}, {"HealthLevel", 0, 1},   {"EnergyLevel", 11, 10},
      {"HungerLevel", -1, 1},  {"WaterLevel", 99, 10},  {"WaterLevel", kMissing, 1},
      // In range, or not a ranged value: read as stored, no line.
      {"PlayerLevel", 30, 30}, {"HigestLevel", 15, 15}, {"HealthLevel", 10, 10},
      {"GoldCurrent", -20, -20}, {"GoldTotal", 123456, 123456}, {"AllyCount", 9, 9},
  };
  for (const ClampCase& c : cases) {
    nlohmann::json store = {{"GoldCurrent", 50}, {"GoldTotal", 3}, {"PlayerLevel", 4}, {"HigestLevel", 2},
                            {"TutorialCompleted", 1}, {"ChildCount", 0}, {"AllyCount", 1},
                            {"HealthLevel", 2}, {"EnergyLevel", 3}, {"HungerLevel", 4}, {"WaterLevel", 5}};
    if (c.stored == kMissing) store.erase(c.key);
    else store[c.key] = c.stored;
    seedStore(store);
    start();
    logs_.clear();
    StaticData::Init();
    SCOPED_TRACE(std::string(c.key) + " stored " + std::to_string(c.stored));
    EXPECT_EQ(readField(c.key), c.want);
    const bool changed = c.stored != c.want;
    EXPECT_EQ(countLogs("out of range"), changed ? 1 : 0) << logs_.joined();
    if (changed) {
      EXPECT_EQ(countLogs(c.key), 1);
    }
    // The rest as stored, and loading writes nothing back.
    if (std::string(c.key) != "GoldCurrent") {
      EXPECT_EQ(StaticData::GoldCurrent, 50);
    }
    if (std::string(c.key) != "HungerLevel") {
      EXPECT_EQ(StaticData::StatLevels.at(StatType::hunger), 4);
    }
    EXPECT_EQ(storedOnDisk().contains(c.key), c.stored != kMissing);
  }
}

TEST_F(Progress, SeveralBadValuesShareOneLine) {
  seedStore({{"GoldCurrent", 1}, {"PlayerLevel", 0}, {"HigestLevel", 40}, {"HealthLevel", 1}, {"EnergyLevel", 1},
             {"HungerLevel", 1}, {"WaterLevel", 1}});
  start();
  logs_.clear();
  StaticData::Init();
  EXPECT_EQ(countLogs("out of range"), 1);
  EXPECT_TRUE(logs_.has("PlayerLevel 0 -> 1"));
  EXPECT_TRUE(logs_.has("HigestLevel 40 -> 15"));
}

}  // namespace
}  // namespace coretest
