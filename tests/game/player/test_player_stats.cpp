// Player stats: every write is clamped to 0..maximum and announced, also when nothing changed;
// reads and maximum changes are silent.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "game/player/PlayerStats.h"

namespace {

using Announce = std::pair<StatType, int>;

TEST(PlayerStats, FreshStatsAreFullAndSilent) {
  // Four different maxima make a mix-up visible: the arguments go health, energy, hunger, water,
  // and two swapped ones would fail the reads below.
  PlayerStats s(100, 110, 120, 130);
  std::vector<Announce> heard;
  // Added after construction, so the empty list at the end speaks for the reads in the loop, not
  // for the constructor.
  s.OnValueChanged.add([&](StatType t, int v) { heard.emplace_back(t, v); });
  const std::pair<StatType, int> maxima[] = {
      {StatType::health, 100}, {StatType::energy, 110}, {StatType::hunger, 120}, {StatType::water, 130}};
  for (auto [t, m] : maxima) {
    EXPECT_EQ(s[t], m);
    EXPECT_EQ(s.GetCurrentValue(t), m);
    EXPECT_EQ(s.GetMaxValue(t), m);
  }
  EXPECT_TRUE(heard.empty());
}

TEST(PlayerStats, WritesClampAndAnnounce) {
  struct Case {
    const char* what;
    StatType type;
    int before;
    std::function<void(PlayerStats&)> write;
    // Expected both as the value read back and as the value announced.
    int stored;
  };
  // Each row makes one write against a maximum of 100. The last adds 2147483647 to 99, a sum that
  // does not fit in a 32-bit int, so clamping a plain int sum afterwards would be too late.
  const Case cases[] = {
      {"a loss below 0 stops at 0", StatType::health, 20, [](PlayerStats& s) { s.AddValue(StatType::health, -30); }, 0},
      {"a gain past the top stops there", StatType::hunger, 90, [](PlayerStats& s) { s.AddValue(StatType::hunger, 50); }, 100},
      {"a step down at 0 is still told", StatType::energy, 0, [](PlayerStats& s) { s.Decriment(StatType::energy); }, 0},
      {"a step up", StatType::water, 41, [](PlayerStats& s) { s.Incriment(StatType::water); }, 42},
      {"a step up at the top is still told", StatType::water, 100, [](PlayerStats& s) { s.Incriment(StatType::water); }, 100},
      {"a set above the top", StatType::energy, 10, [](PlayerStats& s) { s.SetCurrentValue(StatType::energy, 250); }, 100},
      {"a set below 0", StatType::energy, 10, [](PlayerStats& s) { s.SetCurrentValue(StatType::energy, -4); }, 0},
      {"a huge gain does not wrap", StatType::health, 99, [](PlayerStats& s) { s.AddValue(StatType::health, 2147483647); }, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerStats s(100, 100, 100, 100);
    // Set before the listener is added, because this write is announced too and would put a second
    // entry in the list.
    s.SetCurrentValue(c.type, c.before);
    std::vector<Announce> heard;
    s.OnValueChanged.add([&](StatType t, int v) { heard.emplace_back(t, v); });
    c.write(s);
    EXPECT_EQ(s[c.type], c.stored);
    // Exactly one announcement, carrying the clamped value rather than the requested one: setting
    // 250 reports 100.
    EXPECT_EQ(heard, (std::vector<Announce>{{c.type, c.stored}}));
  }
}

TEST(PlayerStats, NewMaximumIsSilentAndBindsTheNextWrite) {
  PlayerStats s(100, 100, 100, 100);
  std::vector<Announce> heard;
  s.OnValueChanged.add([&](StatType t, int v) { heard.emplace_back(t, v); });
  s.SetMaxValue(StatType::water, 80);
  // Until the next write the current value may stand above its maximum, here 100 of 80.
  EXPECT_EQ(s[StatType::water], 100);
  EXPECT_EQ(s.GetMaxValue(StatType::water), 80);
  EXPECT_TRUE(heard.empty());
  // 100 + 1 is clamped to 80, so this step up lowers the value.
  s.Incriment(StatType::water);
  EXPECT_EQ(s[StatType::water], 80);
  EXPECT_EQ(heard, (std::vector<Announce>{{StatType::water, 80}}));
}

TEST(PlayerStats, BuiltFromPairsHoldsOnlyThose) {
  PlayerStats s(std::map<StatType, int>{{StatType::health, 50}, {StatType::water, 70}});
  EXPECT_EQ(s[StatType::health], 50);
  EXPECT_EQ(s.GetMaxValue(StatType::water), 70);
  // A stat left out of the map throws when read, instead of passing for 0.
  EXPECT_THROW(s.GetCurrentValue(StatType::energy), std::out_of_range);
}

}  // namespace
