// The rewarded gold button: pressable only while a rewarded advert is ready; the gold of an
// advert watched to its end is added and in the store at once.
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiClick.h"
#include "game/ads/EarnButton.h"
#include "tests/game/ads/AdsRun.h"

namespace {

using adstest::AdsRun;
using eng::AdLoadAnswer;
using eng::AdShowStep;

// The reward of 75 set here is the one number behind the expected label "75", the payout from 100
// to 175 and the value read from the store.
const std::string kScene = adstest::scene(R"(
    {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
     "children": [{"prefab": "EarnButton", "name": "Earn", "components": [{"type": "EarnButton", "reward": 75}]}]},)");

// Starts a test with 100 gold both in memory and in the store, so a later 175 is exactly one
// reward. When the scene fails to load, the pointers stay null, which is why the tests assert ok
// before using them.
struct EarnRun : AdsRun {
  EarnButton* earn = nullptr;
  eng::Button* button = nullptr;
  EarnRun() : AdsRun(kScene) {
    if (!ok) return;
    StaticData::Init();
    StaticData::GoldCurrent = 100;
    StaticData::Save();
    earn = sim->component<EarnButton>("Canvas/Earn");
    button = sim->component<eng::Button>("Canvas/Earn");
  }
};

TEST(EarnButton, ShowsItsRewardAndIsPressableOnlyWhileARewardedAdvertIsReady) {
  EarnRun run;
  ASSERT_TRUE(run.ok) << run.error;
  // The first load gets no answer, so the button has to stay off until the test posts the loaded
  // event by hand below.
  run.sdk->rewarded.loads = {AdLoadAnswer::never};
  run.step(3);
  EXPECT_EQ(run.sim->component<eng::Text>("Canvas/Earn/Amount")->text, "75");
  EXPECT_FALSE(run.button->interactable);
  EXPECT_EQ(eng::ui::click(*run.sim, "Canvas/Earn"), nullptr) << "no advert, no press";
  eng::ads().postRewardedLoaded(run.manager()->maxRewardedId);
  run.step(2);
  EXPECT_TRUE(run.button->interactable);
}

TEST(EarnButton, TheGoldOfAWatchedAdvertIsSavedAtOnceAndAnAdvertClosedEarlyPaysNothing) {
  EarnRun run;
  ASSERT_TRUE(run.ok) << run.error;
  // One list for each show, in order: the first closes without a reward step, the second is
  // rewarded before it hides.
  run.sdk->rewarded.shows = {{AdShowStep::displayed, AdShowStep::hidden},
                             {AdShowStep::displayed, AdShowStep::reward, AdShowStep::hidden}};
  run.step(3);
  ASSERT_NE(eng::ui::click(*run.sim, "Canvas/Earn"), nullptr);
  run.step(2);
  EXPECT_EQ(StaticData::GoldCurrent, 100) << "closed before its end";

  ASSERT_NE(eng::ui::click(*run.sim, "Canvas/Earn"), nullptr);
  run.step(2);
  EXPECT_EQ(StaticData::GoldCurrent, 175);
  EXPECT_EQ(eng::prefs().getInt("GoldCurrent"), 175) << "in the store without waiting for the next save";
  // A new run reads it back.
  StaticData::ResetRunState();
  // The values in memory were reset just before, so the 175 after this can only come from the
  // store.
  StaticData::Init();
  EXPECT_EQ(StaticData::GoldCurrent, 175);
}

TEST(EarnButton, EnablingAgainLeavesOneHandler) {
  EarnRun run;
  ASSERT_TRUE(run.ok) << run.error;
  run.step(3);
  // Two rounds of off and on. If enabling added a handler and disabling left the old one, three
  // handlers would answer one click, with up to three shows or 100 + 3 * 75 = 325 gold.
  run.earn->setEnabled(false);
  run.earn->setEnabled(true);
  run.earn->setEnabled(false);
  run.earn->setEnabled(true);
  ASSERT_NE(eng::ui::click(*run.sim, "Canvas/Earn"), nullptr);
  run.step(2);
  EXPECT_EQ(run.sdk->rewarded.showRequests.size(), 1u);
  EXPECT_EQ(StaticData::GoldCurrent, 175);
}

}  // namespace
