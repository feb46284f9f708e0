// The play scene with the house adverts, headless: the crocodile dies, a house advert comes
// up over the lose screen with the game muted; closing it leaves the lose screen paused; the
// rewarded advert from the lose screen's gold button pays once its count has run.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/AudioModule.h"
#include "engine/core/Simulation.h"
#include "engine/core/Time.h"
#include "engine/platform/Ads.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiClick.h"
#include "engine/ui/UiRect.h"
#include "game/ads/VHAdsManager.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/player/PlayerController.h"
#include "tests/support/Progress.h"
#include "tests/support/TestKinds.h"

namespace {

class HouseAdverts : public ::testing::Test {
 protected:
  // The run state is static and outlives a simulation, so it is reset before the scene loads. The
  // provider is also chosen before the load, so that the play scene starts with the house adverts.
  void SetUp() override {
    StaticData::ResetRunState();
    eng::SimulationOptions o;
    o.content = TIDEMAW_CONTENT_DIR;
    // At this step length stepSeconds(1) is about 50 steps, and a step(2) in the tests covers 0.04
    // s.
    o.dt = 0.02f;
    sim = std::make_unique<eng::Simulation>(o);
    sim->engine().app().setDevelopmentBuild(false);
    ASSERT_TRUE(eng::ads().useProvider("house"));
    std::string error;
    test::completeTutorial();  // straight into the game
    ASSERT_TRUE(sim->load(MainConroller::kPlayScene, &error)) << error;
    player = sim->component<PlayerController>("Player");
    ASSERT_NE(player, nullptr);
    sim->stepSeconds(1);  // the SDK starts and both adverts load
  }
  // The time scale is static too, and these tests end with it at 0 under a lose or win screen.
  // Without putting it back to 1, the next test would begin paused.
  void TearDown() override {
    sim.reset();
    eng::Time::setTimeScale(1);
    StaticData::ResetRunState();
  }
  float volume() { return sim->engine().module<eng::AudioModule>()->listenerVolume(); }
  // Null when no advert is up: closing one removes its object instead of hiding it, so the tests
  // compare with nullptr.
  eng::GameObject* advert() { return sim->find("HouseAdvert"); }

  test::LogCapture logs;
  std::unique_ptr<eng::Simulation> sim;
  PlayerController* player = nullptr;
};

TEST_F(HouseAdverts, AnAdvertOverTheLoseScreenClosesToTheLoseScreenStillPaused) {
  ASSERT_EQ(eng::ads().providerName(), std::string("house"));
  ASSERT_TRUE(VHAdsManager::IsAvailableInterstitial());
  EXPECT_EQ(advert(), nullptr) << "the play start came before the first advert had loaded";
  player->TakeDamege(1000, nullptr);
  sim->step(2);
  ASSERT_TRUE(sim->find("HUD/LoseScreen")->activeInHierarchy());
  ASSERT_NE(advert(), nullptr) << "a house advert is up";
  EXPECT_EQ(eng::Time::timeScale(), 0.f);
  EXPECT_EQ(volume(), 0.f);
  EXPECT_FALSE(sim->find("HouseAdvert/Card/Close")->activeSelf()) << "no close control at first";
  EXPECT_EQ(eng::ui::click(*sim, "HUD/LoseScreen/Restart"), nullptr) << "the advert covers the lose screen";

  // The time scale is 0 here, so the wait for the close control has to run on unscaled time.
  sim->stepSeconds(3.1);
  ASSERT_TRUE(sim->find("HouseAdvert/Card/Close")->activeSelf());
  eng::ui::click(*sim, "HouseAdvert/Card/Close");  // the button goes with the advert
  sim->step(2);
  EXPECT_EQ(advert(), nullptr);
  EXPECT_TRUE(sim->find("HUD/LoseScreen")->activeInHierarchy());
  EXPECT_EQ(eng::Time::timeScale(), 0.f) << "the lose screen still holds the game";
  EXPECT_EQ(volume(), 1.f);
}

TEST_F(HouseAdverts, TheRewardedAdvertFromTheLoseScreenPaysGoldWhenItsCountEnds) {
  player->TakeDamege(1000, nullptr);
  sim->step(2);
  sim->stepSeconds(3.1);
  // The lose screen brings up its own advert first, and that one covers the Earn button until it
  // is closed.
  eng::ui::click(*sim, "HouseAdvert/Card/Close");  // the button goes with the advert
  sim->stepSeconds(1);
  auto* earn = sim->component<eng::Button>("HUD/LoseScreen/EarnSlot/Earn");
  ASSERT_NE(earn, nullptr);
  ASSERT_TRUE(earn->interactable);
  EXPECT_EQ(sim->component<eng::Text>("HUD/LoseScreen/EarnSlot/Earn/Amount")->text, "50");
  // Taken before the click, so the checks hold whatever balance the run began with.
  const int gold = StaticData::GoldCurrent;

  ASSERT_NE(eng::ui::click(*sim, "HUD/LoseScreen/EarnSlot/Earn"), nullptr);
  sim->step(1);
  ASSERT_NE(advert(), nullptr);
  EXPECT_EQ(sim->component<eng::Text>("HouseAdvert/Card/Countdown")->text, "Reward in 5");
  // The count starts at 5: about 4 s in nothing is paid, and the further 1.2 s below carries it to
  // about 5.2 s, just past the end.
  sim->stepSeconds(4);
  EXPECT_EQ(StaticData::GoldCurrent, gold) << "not before the count ends";
  sim->stepSeconds(1.2);
  EXPECT_EQ(StaticData::GoldCurrent, gold + 50);
  // The gold has to be in the saved preferences as well as in the static counter, and already
  // while the advert is still up.
  EXPECT_EQ(eng::prefs().getInt("GoldCurrent"), gold + 50);
  EXPECT_EQ(eng::Time::timeScale(), 0.f) << "still under the advert";
  eng::ui::click(*sim, "HouseAdvert/Card/Close");  // the button goes with the advert
  sim->step(2);
  EXPECT_EQ(advert(), nullptr);
  EXPECT_EQ(eng::Time::timeScale(), 0.f);
  EXPECT_EQ(volume(), 1.f);
  EXPECT_EQ(sim->component<eng::Text>("HUD/Gold/Label")->text, std::to_string(gold + 50));
}

TEST_F(HouseAdverts, AFailingNetworkIsTriedAgainUntilItLoads) {
  // SetUp's adverts have loaded by now, so the test starts over with a failing provider. The old
  // simulation is dropped first because assigning over it would build the new one while the old
  // still ran. From here on player points to an object that is gone and must not be used.
  sim.reset();
  sim = std::make_unique<eng::Simulation>(eng::SimulationOptions{TIDEMAW_CONTENT_DIR, {}, 1, 0.02f});
  sim->engine().app().setDevelopmentBuild(false);
  ASSERT_TRUE(eng::ads().useProvider("house", eng::AdsProviderOptions{2, {}}));
  ASSERT_TRUE(sim->load(MainConroller::kPlayScene));
  // The first try fails near 0 s, the second near 3 s, and the third, near 6 s, succeeds. The
  // checks fall between them, at 4 s and at 8.5 s.
  sim->stepSeconds(4);
  EXPECT_FALSE(VHAdsManager::IsAvailableRewarded()) << "two failed loads, 3 s apart";
  sim->stepSeconds(4.5);
  EXPECT_TRUE(VHAdsManager::IsAvailableRewarded());
  EXPECT_TRUE(VHAdsManager::IsAvailableInterstitial());
}

}  // namespace

namespace {

TEST_F(HouseAdverts, AMissionWonShowsAnAdvertOverTheWinScreenWhichStaysPausedAndOffersGold) {
  // The win is called straight on the controller instead of playing a mission through. From there
  // the steps match the lose screen's: advert up and muted, closed after 3.1 s, sound back, game
  // still paused.
  MainConroller::Instance->WinMission(40);
  sim->step(2);
  ASSERT_TRUE(sim->find("HUD/WinScreen")->activeInHierarchy());
  ASSERT_NE(advert(), nullptr);
  EXPECT_EQ(volume(), 0.f);
  sim->stepSeconds(3.1);
  eng::ui::click(*sim, "HouseAdvert/Card/Close");
  sim->step(2);
  EXPECT_EQ(advert(), nullptr);
  EXPECT_TRUE(sim->find("HUD/WinScreen")->activeInHierarchy());
  EXPECT_EQ(eng::Time::timeScale(), 0.f);
  EXPECT_EQ(volume(), 1.f);
  sim->stepSeconds(1);
  auto* earn = sim->component<eng::Button>("HUD/WinScreen/Panel/EarnSlot/Earn");
  ASSERT_NE(earn, nullptr);
  EXPECT_TRUE(earn->interactable);
}

}  // namespace

namespace {

// Works on eng::ads() directly and without the fixture, so the test itself has to start the SDK
// and then create or load each advert before showing it.
TEST(HouseProvider, BannersGoWhereTheyAreAskedAndCardsTakeTurns) {
  test::LogCapture logs;
  eng::Simulation sim(eng::SimulationOptions{TIDEMAW_CONTENT_DIR, {}, 1, 0.02f});
  ASSERT_TRUE(sim.load("ui"));
  eng::Ads& ads = eng::ads();
  ASSERT_TRUE(ads.useProvider("house"));
  ads.initializeSdk();
  sim.step(1);
  ASSERT_TRUE(ads.isInitialized());
  ads.createBanner("b", eng::AdBannerPosition::TopRight);
  eng::GameObject* banner = sim.find("HouseBanner");
  ASSERT_NE(banner, nullptr);
  EXPECT_FALSE(banner->activeSelf()) << "created hidden";
  ads.showBanner("b");
  EXPECT_TRUE(banner->activeSelf());
  auto* strip = sim.component<eng::UiRect>("HouseBanner/Strip");
  // An anchor of (1, 1) is the right and top end of both axes, which is the corner asked for with
  // TopRight.
  EXPECT_EQ(strip->anchorMin, eng::vec2(1, 1));
  EXPECT_EQ(sim.component<eng::Text>("HouseBanner/Strip/Label")->text, "Tidemaw: fifteen missions on the savanna");
  ads.destroyBanner("b");
  sim.step(1);
  EXPECT_EQ(sim.find("HouseBanner"), nullptr);

  // Two full-screen adverts in a row show different cards.
  std::vector<std::string> titles;
  // Each round loads, waits out the load time, shows and closes. The title is read while the card
  // is up, since closing takes the whole advert away.
  for (int i = 0; i < 2; ++i) {
    ads.loadInterstitial("i");
    sim.stepSeconds(0.6);
    ASSERT_TRUE(ads.isInterstitialReady("i"));
    ads.showInterstitial("i");
    titles.push_back(sim.component<eng::Text>("HouseAdvert/Card/Title")->text);
    sim.stepSeconds(3.1);
    eng::ui::click(sim, "HouseAdvert/Card/Close");
    sim.step(2);
    EXPECT_EQ(sim.find("HouseAdvert"), nullptr);
  }
  EXPECT_NE(titles[0], titles[1]);
}

}  // namespace
