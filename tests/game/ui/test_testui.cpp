// The debug panel: its operations as a table with the developer tools of a development build,
// and nothing of it in a release build.
#include <string>

#include "engine/platform/Prefs.h"
#include "engine/ui/UiClick.h"
#include "game/player/PlayerController.h"
#include "game/ui/RND.h"
#include "game/ui/TestUI.h"
#include "tests/game/ui/PlayRun.h"

namespace {

using hudtest::PlayRun;

// Presses the buttons of the debug panel in a running play scene and checks the progress, stats
// and screens they change. Each PlayRun takes a function that sets the starting progress, then
// whether the tutorial counts as completed, then whether developer tools are on. Clicks go by
// object path, and effects that show on a later frame need a step before they are checked. The
// last test covers the coin flip helper, which has nothing to do with the panel.
const std::string kPanel = "HUD/DevPanel/TestUI";

TEST(TestUI, OperationsInADevelopmentBuild) {
  struct Case {
    const char* what;
    int level, gold;          // before
    const char* button;
    int levelAfter, goldAfter;
  };
  // At level 30 the button leaves the level as it is. In the gold case 5 + 1000 gives 1005, which
  // is enough to raise level 1 to 2 in the same click.
  const Case cases[] = {
      {"a level up at 1", 1, 0, "Level", 2, 0},
      {"no level past 30", 30, 0, "Level", 30, 0},
      {"1000 gold at level 1 also lifts the level", 1, 5, "Gold", 2, 1005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayRun run([&] {
      StaticData::PlayerLevel = c.level;
      StaticData::GoldCurrent = c.gold;
    }, true, true);
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_TRUE(run.shown(kPanel)) << "the panel is there";
    const int herdPlaces = StaticData::ally_info->AllyCapacity();
    ASSERT_NE(eng::ui::click(*run.sim, kPanel + "/" + c.button), nullptr);
    EXPECT_EQ(StaticData::PlayerLevel, c.levelAfter);
    EXPECT_EQ(StaticData::GoldCurrent, c.goldAfter);
    // The fallback of -1 is no valid level, so a key that was never written can't pass for a saved
    // one.
    EXPECT_EQ(eng::prefs().getInt("PlayerLevel", -1), c.levelAfter) << "saved at once";
    if (c.levelAfter == 5) EXPECT_GT(StaticData::ally_info->AllyCapacity(), herdPlaces);
  }
}

TEST(TestUI, RefreshFillsEveryStatAnnouncingEach) {
  PlayRun run({}, true, true);
  ASSERT_TRUE(run.ok) << run.error;
  PlayerController* player = PlayerController::Instance();
  // Lowered before the listener is added, so this change is not among the announcements counted.
  player->Stats().SetCurrentValue(StatType::health, 10);
  int announced = 0;
  player->Stats().OnValueChanged.add([&](StatType, int) { ++announced; });
  ASSERT_NE(eng::ui::click(*run.sim, kPanel + "/Refill"), nullptr);
  EXPECT_EQ(player->Stats()[StatType::health], 100);
  EXPECT_GE(announced, 4) << "once per stat (the needs may tick too)";
}

TEST(TestUI, ClearDataGoesToTheMenuWithFirstStartProgress) {
  // Starts from progress unlike a first start, with the tutorial completed as well, so each value
  // checked below has to be changed by the button.
  PlayRun run([] {
    StaticData::GoldCurrent = 700;
    StaticData::PlayerLevel = 9;
  }, true, true);
  ASSERT_TRUE(run.ok) << run.error;
  eng::ui::click(*run.sim, kPanel + "/Clear");  // the scene changes at the end of the tap
  run.sim->step(2);
  EXPECT_EQ(run.sim->scene().name(), MainConroller::kMenuScene);
  EXPECT_EQ(StaticData::GoldCurrent, 0);
  EXPECT_EQ(StaticData::PlayerLevel, 1);
  // Falls back to -1, so the check needs a stored 0. A key that was merely deleted would fail.
  EXPECT_EQ(eng::prefs().getInt("TutorialCompleted", -1), 0) << "the tutorial shows again";
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
}

TEST(TestUI, WinShowsTheWinScreenWithTheMissionsRewardAndPaysNothing) {
  PlayRun run({}, true, true);
  ASSERT_TRUE(run.ok) << run.error;
  // Taken before the click, because the win button shows the result screen without touching gold
  // or the highest level.
  const int gold = StaticData::GoldCurrent, highest = StaticData::HigestLevel;
  ASSERT_NE(eng::ui::click(*run.sim, kPanel + "/Win"), nullptr);
  run.sim->step(1);
  EXPECT_TRUE(run.shown("HUD/WinScreen"));
  EXPECT_EQ(StaticData::GoldCurrent, gold);
  EXPECT_EQ(StaticData::HigestLevel, highest);
}

TEST(TestUI, AbsentFromAReleaseBuildAndInertIfPlacedThere) {
  // The third argument is left at its default, which makes this a run without developer tools.
  PlayRun run([] { StaticData::PlayerLevel = 3; });  // a release build: no developer tools
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.find("HUD/DevPanel")->childCount(), 0u) << "no panel is made";
  EXPECT_FALSE(run.sim->engine().app().setDevelopmentTools(true)) << "a release build refuses --dev";
  // As a hand-edited scene might add it.
  auto* ui = static_cast<TestUI*>(run.find("HUD/DevPanel")->addComponent("TestUI"));
  ASSERT_NE(ui, nullptr);
  // Both operations are called directly, past the missing buttons, so the refusal has to come from
  // the component itself. The level stays at 3 and the log says why.
  ui->GetLvl();
  ui->GetGold();
  EXPECT_EQ(StaticData::PlayerLevel, 3);
  EXPECT_TRUE(run.logs.has("developer tools are off"));
}

TEST(RND, FlipCoinIsHeadsOnlyAboveOneHalf) {
  // The comparison is strict, so exactly 0.5 is not heads while 0.5001 is.
  struct { float drawn; bool heads; } const cases[] = {{0.f, false}, {0.5f, false}, {0.5001f, true}, {1.f, true}};
  for (auto c : cases) EXPECT_EQ(Lib::RND::Heads(c.drawn), c.heads) << c.drawn;
  PlayRun run;
  ASSERT_TRUE(run.ok) << run.error;
  run.logs.clear();
  // The draw is random, so only the log line is checked here. The boundary is covered above
  // through Heads, which takes the drawn number as an argument.
  Lib::RND::FlipCoin();
  EXPECT_TRUE(run.logs.has("RND.FlipCoin: ")) << "the draw is logged";
}

}  // namespace
