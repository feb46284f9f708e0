// Energy drains with movement and refills at rest; hunger and water drop on ticks and cost
// health once empty; the bars follow every change; nothing moves while the game is paused.
// The fixture's frame is 1/8 s: refill needs more than 0.25 s, hunger ticks every 2 s,
// water every 5 s.
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "game/core/StaticData.h"
#include "game/player/Indicator.h"
#include "tests/game/player/PlayerScene.h"

namespace {

class Needs : public ptest::PlayerScene {
 protected:
  // Announcements of one stat from now on.
  std::vector<int>& listen(StatType type) {
    auto& seen = heard_.emplace_back();
    player->Stats().OnValueChanged.add([&seen, type](StatType t, int v) {
      if (t == type) seen.push_back(v);
    });
    return seen;
  }
  Indicator* bar(const char* name) { return sim->component<Indicator>(std::string("Canvas/") + name); }

 private:
  std::vector<std::vector<int>> heard_{};
};

TEST_F(Needs, EnergyFollowsTheStick) {
  struct Case {
    const char* what;
    float h, v, factor;
    int frames;
    int change;
  };
  // A change comes on the first frame past its interval, and the count restarts from 0.
  const Case cases[] = {
      {"standing refills a point every 3 frames (> 0.25 s)", 0, 0, 1, 30, +10},
      {"turning on the spot counts as standing", 1, 0, 1, 30, +10},
      {"full stick drains a point every 9 frames (> 1 s)", 0, 1, 1, 36, -4},
      {"a dash drains twice as fast (> 0.5 s)", 0, 1, 2, 35, -7},
      {"half stick drains half as fast (> 2 s)", 0, 0.5f, 1, 34, -2},
      {"backing up drains at its own pace (> 2.5 s)", 0, -1, 1, 42, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();  // a fresh scene, so every case starts its count at 0
    player->speed_multipler = c.factor;
    stick(c.h, c.v);
    player->Stats().SetCurrentValue(StatType::energy, 50);
    step(c.frames);
    EXPECT_EQ(stat(StatType::energy), 50 + c.change);
    TearDown();
  }
}

TEST_F(Needs, FullEnergyIsStillAnnouncedOnEachRefill) {
  player->Stats().SetCurrentValue(StatType::energy, 99);
  std::vector<int>& energy = listen(StatType::energy);
  step(9);
  EXPECT_EQ(energy, (std::vector<int>{100, 100, 100}));
  EXPECT_FLOAT_EQ(bar("Energy")->Value(), 1);
}

TEST_F(Needs, HungerRunsOutThenCostsHealthAndWarns) {
  player->Stats().SetCurrentValue(StatType::hunger, 1);
  Indicator* hunger = bar("Hunger");
  eng::Animator* look = sim->component<eng::Animator>("Canvas/Hunger");
  step(15);
  EXPECT_EQ(stat(StatType::hunger), 1);
  step();  // 2 s: the tick that empties it still clears the warning
  EXPECT_EQ(stat(StatType::hunger), 0);
  EXPECT_FALSE(hunger->Panic());
  EXPECT_EQ(stat(StatType::health), 100);
  step(16);  // the first tick that finds it empty
  EXPECT_EQ(stat(StatType::health), 95);
  EXPECT_TRUE(hunger->Panic());
  EXPECT_TRUE(look->getBool("LOW"));
  EXPECT_FLOAT_EQ(bar("HP")->Value(), 0.95f);

  player->Stats().AddValue(StatType::hunger, 30);  // a meal: the next tick clears the warning
  step(16);
  EXPECT_EQ(stat(StatType::hunger), 29);
  EXPECT_FALSE(look->getBool("LOW"));
}

TEST_F(Needs, WaterTicksEveryFiveSeconds) {
  step(39);
  EXPECT_EQ(stat(StatType::water), 100);
  step();
  EXPECT_EQ(stat(StatType::water), 99);
  EXPECT_FLOAT_EQ(bar("Water")->Value(), 0.99f);
  EXPECT_FLOAT_EQ(sim->component<eng::Image>("Canvas/Water/Fill")->fillAmount, 0.99f);
}

TEST_F(Needs, EmptyNeedsDrainHealthToZeroButDoNotEndTheGame) {
  PlayerStats& s = player->Stats();
  s.SetCurrentValue(StatType::hunger, 0);
  s.SetCurrentValue(StatType::water, 0);
  s.SetCurrentValue(StatType::health, 3);
  std::vector<int>& health = listen(StatType::health);
  step(40);  // hunger ticks at 2 s and 4 s, water at 5 s
  EXPECT_EQ(health, (std::vector<int>{0, 0, 0}));
  EXPECT_FALSE(shown("Canvas/Lose"));
  EXPECT_EQ(eng::Time::timeScale(), 1);
  EXPECT_FALSE(player->Dead());
}

TEST_F(Needs, NothingChangesWhilePaused) {
  stick(0, 1);
  step();
  int changes = 0;
  player->Stats().OnValueChanged.add([&](StatType, int) { ++changes; });
  eng::Time::setTimeScale(0);
  step(400);  // 50 s of frames
  EXPECT_EQ(changes, 0);
  eng::Time::setTimeScale(1);
  step(16);
  EXPECT_GT(changes, 0);
}

TEST_F(Needs, UpgradeRaisesTheMaximumAndFillsTheStat) {
  player->Stats().SetCurrentValue(StatType::health, 50);
  EXPECT_FLOAT_EQ(bar("HP")->Value(), 0.5f);
  StaticData::StatLevels[StatType::health] = 2;
  player->StatIncreased(StatType::health);
  EXPECT_EQ(player->Stats().GetMaxValue(StatType::health), 120);
  EXPECT_EQ(stat(StatType::health), 120);
  EXPECT_FLOAT_EQ(bar("HP")->Value(), 1);
  // After the upgrade a bar is a share of the new maximum: a bar divided by 100 would read 0.9.
  player->Stats().AddValue(StatType::health, -30);
  EXPECT_FLOAT_EQ(bar("HP")->Value(), 0.75f);
}

}  // namespace
