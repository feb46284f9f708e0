// Herd places by player level, and counts that save the whole progress when written.
#include "tests/game/core/CoreTest.h"

namespace coretest {
namespace {

TEST(AllyInfo, PlacesOpenAtTheirLevels) {
  // Rows come in pairs around each step: level 4 has no ally place, level 5 has one. A next level
  // of -1 means that no further place will open.
  struct { int level, allyCap, nextAlly, childCap, nextChild; } const cases[] = {
      {1, 0, 5, 0, 10},   {4, 0, 5, 0, 10},   {5, 1, 15, 0, 10},  {9, 1, 15, 0, 10},
      {10, 1, 15, 1, 20}, {14, 1, 15, 1, 20}, {15, 2, 25, 1, 20}, {19, 2, 25, 1, 20},
      {20, 2, 25, 2, 30}, {24, 2, 25, 2, 30}, {25, 3, 35, 2, 30}, {29, 3, 35, 2, 30},
      {30, 3, 35, 3, -1}, {34, 3, 35, 3, -1}, {35, 4, -1, 3, -1}, {99, 4, -1, 3, -1},
  };
  StaticData::ResetRunState();
  // One object serves all rows, so its answers have to follow the player level at the time of the
  // call, not at construction.
  AllyInfo info;
  for (auto c : cases) {
    StaticData::PlayerLevel = c.level;
    EXPECT_EQ(info.AllyCapacity(), c.allyCap) << c.level;
    EXPECT_EQ(info.NextAllyLevel(), c.nextAlly) << c.level;
    EXPECT_EQ(info.ChildCapacity(), c.childCap) << c.level;
    EXPECT_EQ(info.NextChildLevel(), c.nextChild) << c.level;
  }
  StaticData::ResetRunState();
}

// Room means a count strictly below the capacity. Level 15 has two ally places, so a count of 1 is
// allowed and 3 is not, yet the 3 is kept as it is.
TEST(AllyInfo, ACountAtOrAboveItsCapacityIsNotAllowed) {
  struct { int level, count; bool allowed; } const cases[] = {
      {4, 0, false}, {5, 0, true}, {5, 1, false}, {15, 1, true}, {15, 3, false}, {35, 3, true}, {35, 4, false},
  };
  StaticData::ResetRunState();
  for (auto c : cases) {
    StaticData::PlayerLevel = c.level;
    AllyInfo info;
    info.Init(c.count, c.count);
    EXPECT_EQ(info.AllyAllowed(), c.allowed) << c.level << "/" << c.count;
    EXPECT_EQ(info.AllyCount(), c.count);  // never lowered
  }
  StaticData::PlayerLevel = 10;
  AllyInfo info;
  info.Init(0, 0);
  EXPECT_TRUE(info.ChildAllowed());
  info.Init(0, 1);
  EXPECT_FALSE(info.ChildAllowed());
  StaticData::ResetRunState();
}

using AllyCounts = CoreTest;

TEST_F(AllyCounts, WritingACountSavesAllProgressButInitDoesNot) {
  start();
  StaticData::Init();
  StaticData::GoldCurrent = 321;  // changed without a save
  StaticData::ally_info->Init(4, 4);
  // The key must already be stored as 0 here; a missing one would read as null and fail the
  // comparison.
  EXPECT_EQ(storedOnDisk()["AllyCount"], 0);

  StaticData::ally_info->AllyCount(2);
  auto disk = storedOnDisk();
  EXPECT_EQ(disk["AllyCount"], 2);
  // The 4 was only set in memory by Init; it reaches the disk because writing the ally count saves
  // everything.
  EXPECT_EQ(disk["ChildCount"], 4);
  EXPECT_EQ(disk["GoldCurrent"], 321);
  EXPECT_EQ(disk.size(), std::size(kProgressKeys));

  StaticData::ally_info->ChildCount(1);
  EXPECT_EQ(storedOnDisk()["ChildCount"], 1);
}

}  // namespace
}  // namespace coretest
