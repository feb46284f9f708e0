// The in-game menu of the play scene: the crocodile icon opens it over a paused game, the
// statistics page shows level, stats and herd, and gold buys upgrades that refill the stat
// and are saved at once.
#include <string>

#include "engine/platform/Prefs.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiClick.h"
#include "engine/ui/UiRect.h"
#include "game/player/PlayerController.h"
#include "game/ui/GameMenu.h"
#include "game/ui/StatisticBox.h"
#include "game/ui/UpgradeBox.h"
#include "tests/game/ui/PlayRun.h"

namespace {

using hudtest::PlayRun;

// Opens the in-game menu by clicks and keys and checks its statistics and upgrades pages against
// progress set up before each run. A purchase is followed through gold, stat level, maximum,
// current value, labels and the saved store. The menu opens on the statistics, so tests that click
// a buy button switch to the upgrades tab first. Labels are read after a step where a change has
// to reach them, as the menu works while game time stands still.
const std::string kMenu = "HUD/GameMenu";
const std::string kBox = kMenu + "/Window/Box";
const std::string kStats = kBox + "/Statistics";
const std::string kUp = kBox + "/Upgrades";

TEST(GameMenu, TheCrocodileIconOpensTheMenuOverAPausedGameAndCloseResumes) {
  PlayRun run;
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_FALSE(run.shown(kMenu + "/Window"));
  ASSERT_NE(eng::ui::click(*run.sim, "HUD/MenuButton"), nullptr);
  run.sim->step(1);
  EXPECT_TRUE(run.shown(kStats)) << "it opens on the statistics";
  EXPECT_FALSE(run.shown(kUp));
  EXPECT_EQ(eng::Time::timeScale(), 0.f);

  // Time is stopped here, and the tab still answers at once because the check follows without a
  // step.
  ASSERT_NE(eng::ui::click(*run.sim, kBox + "/Tabs/Upgrades"), nullptr);
  EXPECT_TRUE(run.shown(kUp));
  EXPECT_FALSE(run.shown(kStats));
  ASSERT_NE(eng::ui::click(*run.sim, kBox + "/Close"), nullptr);
  EXPECT_FALSE(run.shown(kMenu + "/Window"));
  EXPECT_EQ(eng::Time::timeScale(), 1.f);

  // The second way in and out, by keys. It starts from a closed menu and running time, which the
  // checks above have just confirmed.
  run.press("Menu");  // Tab or the pad's back button
  EXPECT_TRUE(run.shown(kMenu + "/Window"));
  run.press("Cancel");  // Escape or the pad's b
  EXPECT_FALSE(run.shown(kMenu + "/Window"));
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
}

TEST(GameMenu, UpgradesAreBoughtWithGoldRefillTheStatAndAreSavedAtOnce) {
  struct Case {
    const char* what;
    int gold, level;  // before, of health
    int goldAfter, levelAfter, maxAfter;
    bool buyShown;
    const char* price;  // the row's price label after
  };
  // The price is 100 times the level plus 100: 200 at level 1, 300 at level 2, 1000 at level 9.
  // The maximum starts at 100 and grows by 20 a level, so level 10 gives 100 + 9 * 20 = 280. At
  // level 10 the label still reads 1100, but the buy button is hidden and nothing is bought.
  const Case cases[] = {
      {"enough gold", 500, 1, 300, 2, 120, true, "300"},
      {"gold exactly the price", 200, 1, 0, 2, 120, true, "300"},
      {"one short of the price", 199, 1, 199, 1, 100, true, "200"},
      {"the ninth upgrade fills the slider", 1000, 9, 0, 10, 280, false, "1100"},
      {"at level 10 nothing is bought", 5000, 10, 5000, 10, 280, false, "1100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayRun run([&] {
      StaticData::GoldCurrent = c.gold;
      StaticData::StatLevels[StatType::health] = c.level;
    });
    ASSERT_TRUE(run.ok) << run.error;
    PlayerController* player = PlayerController::Instance();
    ASSERT_NE(player, nullptr);
    // Half full, so a refill and an untouched stat give different numbers: 120 after a purchase to
    // level 2, 50 when nothing was bought.
    player->Stats().SetCurrentValue(StatType::health, 50);
    auto* box = run.get<UpgradeBox>(kUp);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(eng::ui::click(*run.sim, "HUD/MenuButton"), nullptr);
    ASSERT_NE(eng::ui::click(*run.sim, kBox + "/Tabs/Upgrades"), nullptr);
    // Read before the purchase, as spending may lower only the current gold and not the total.
    const int goldTotal = StaticData::GoldTotal;

    // Called directly because the button is hidden at level 10, where a click could not show that
    // the method itself refuses.
    box->IncreaseStat(int(StatType::health));  // what the row's buy button calls
    run.sim->step(1);

    EXPECT_EQ(StaticData::GoldCurrent, c.goldAfter);
    EXPECT_EQ(StaticData::GoldTotal, goldTotal) << "spending leaves the gold towards the next level";
    EXPECT_EQ(StaticData::StatLevels[StatType::health], c.levelAfter);
    EXPECT_EQ(player->Stats().GetMaxValue(StatType::health), c.maxAfter);
    const bool bought = c.levelAfter != c.level;
    EXPECT_EQ(player->Stats()[StatType::health], bought ? c.maxAfter : 50) << "a purchase fills the stat";
    EXPECT_EQ(run.get<eng::Text>(kUp + "/Gold/Value")->text, std::to_string(c.goldAfter));
    EXPECT_EQ(run.get<eng::Text>(kUp + "/Health/Price/Value")->text, c.price);
    // The slider runs from 0 to 1 over ten levels, so level 2 gives 0.2 and level 10 fills it.
    EXPECT_FLOAT_EQ(run.get<eng::Slider>(kUp + "/Health/Level")->value, c.levelAfter / 10.f);
    EXPECT_EQ(run.shown(kUp + "/Health/Buy"), c.buyShown);
    // Saved at once, and read back so by the next run.
    EXPECT_EQ(eng::prefs().getInt("GoldCurrent", -1), c.goldAfter);
    EXPECT_EQ(eng::prefs().getInt("HealthLevel", -1), c.levelAfter);
    // Reset comes before Init so that the values compared below are those read back from the
    // store, not ones left in memory.
    StaticData::ResetRunState();
    StaticData::Init();
    EXPECT_EQ(StaticData::GoldCurrent, c.goldAfter);
    EXPECT_EQ(StaticData::StatLevels[StatType::health], c.levelAfter);
  }
}

TEST(GameMenu, TheBuyButtonsBuyTheirOwnRowAndGoldEarnedWhileOpenShowsAtOnce) {
  PlayRun run([] { StaticData::GoldCurrent = 1000; });
  ASSERT_TRUE(run.ok) << run.error;
  ASSERT_NE(eng::ui::click(*run.sim, "HUD/MenuButton"), nullptr);
  ASSERT_NE(eng::ui::click(*run.sim, kBox + "/Tabs/Upgrades"), nullptr);
  // The order must match the values of StatType, since the index is cast to it below to find the
  // level that each row raised.
  const char* rows[] = {"Health", "Energy", "Hunger", "Water"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(rows[i]);
    ASSERT_NE(eng::ui::click(*run.sim, kUp + "/" + rows[i] + "/Buy"), nullptr);
    EXPECT_EQ(StaticData::StatLevels[StatType(i)], 2);
  }
  // Four first upgrades at 200 each take 800 of the 1000. The 150 added next makes the 350
  // expected on the label.
  EXPECT_EQ(StaticData::GoldCurrent, 200);
  StaticData::AddGold(150);  // a rewarded advert, say
  run.sim->step(1);
  EXPECT_EQ(run.get<eng::Text>(kUp + "/Gold/Value")->text, "350");
}

TEST(GameMenu, TheCriticalBiteBadgeUnlocksAboveLevelTwenty) {
  // The two levels on either side of the limit: 20 is still locked and 21 is the first unlocked.
  for (int level : {20, 21}) {
    SCOPED_TRACE(level);
    PlayRun run([&] { StaticData::PlayerLevel = level; });
    ASSERT_TRUE(run.ok) << run.error;
    auto* box = run.get<UpgradeBox>(kUp);
    box->Show();
    const auto& want = level > 20 ? box->crit_unlocked : box->crit_locked;
    EXPECT_EQ(run.get<eng::Image>(kUp + "/Crit/Badge")->sprite.name, want.name);
    // If both sprites had the same name, the check above would pass whatever the level.
    EXPECT_NE(box->crit_locked.name, box->crit_unlocked.name);
  }
}

TEST(GameMenu, TheStatisticsPageShowsLevelCurrentStatsAndTheHerd) {
  struct Case {
    int level, allies, children;
    float width;
    bool herdMessage, breedMessage;
  };
  // The icon strip is 100 wide for each companion, so 2 allies give 200 and 4 give 400. The herd
  // message shows only with no allies and the breed message only with no children, so the middle
  // case has one without the other.
  const Case cases[] = {
      {1, 0, 0, 0, true, true},
      {7, 2, 0, 200, false, true},
      {30, 4, 3, 400, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allies);
    PlayRun run([&] {
      StaticData::PlayerLevel = c.level;
      StaticData::ally_info->Init(c.allies, c.children);
    });
    ASSERT_TRUE(run.ok) << run.error;
    // 37 differs from the maximum of 100, so a label that printed the maximum would be caught.
    PlayerController::Instance()->Stats().SetCurrentValue(StatType::water, 37);
    ASSERT_NE(eng::ui::click(*run.sim, "HUD/MenuButton"), nullptr);
    EXPECT_EQ(run.get<eng::Text>(kStats + "/Level/Value")->text, "Level: " + std::to_string(c.level));
    EXPECT_EQ(run.get<eng::Text>(kStats + "/Health/Value")->text, "Health: 100");
    EXPECT_EQ(run.get<eng::Text>(kStats + "/Water/Value")->text, "Water: 37") << "the current value, not the maximum";
    EXPECT_FLOAT_EQ(run.get<eng::UiRect>(kStats + "/Herd/Icons")->sizeDelta.x, c.width);
    // Icons fill from the first: with 2 allies Companion (1) and (2) are on, (3) and (4) off. The
    // babies below follow the same rule with three places.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(run.find(kStats + "/Herd/Icons/Companion (" + std::to_string(i + 1) + ")")->activeSelf(), i < c.allies);
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(run.find(kStats + "/Breed/Icons/Baby (" + std::to_string(i + 1) + ")")->activeSelf(), i < c.children);
    }
    EXPECT_EQ(run.shown(kStats + "/Herd/Message"), c.herdMessage);
    EXPECT_EQ(run.shown(kStats + "/Breed/Message"), c.breedMessage);
  }
}

}  // namespace
