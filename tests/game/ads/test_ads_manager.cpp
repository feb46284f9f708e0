// The advert manager against the scripted SDK: what the game finds after each way an advert
// can end, over each screen that can be behind it; load retries; one manager per run; no
// stacked adverts; the development build's fake advert screen; banners.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/UiClick.h"
#include "tests/game/ads/AdsRun.h"

namespace {

using adstest::AdsRun;
using eng::AdShowStep;
using eng::AdLoadAnswer;

// Counts rather than flags, so a callback that runs twice fails a test just as one that never
// runs. A full-screen advert reports through `completed`, a rewarded one through `reward` and
// `unCompleted`.
struct Calls {
  int completed = 0, reward = 0, unCompleted = 0;
};

enum class Kind { interstitial, rewarded };
enum class Answer { dismissed, rewarded, failed, never };

// Runs 2 load states x 2 kinds x 4 outcomes x 4 screens, 64 cases. Each builds its own AdsRun, so
// the interval between full-screen adverts and the time scale of one case cannot leak into the
// next.
TEST(AdsManager, EveryWayAnAdvertEndsGivesTheGameBackAsItWas) {
  struct Behind {
    const char* what;
    float scale;  // what the screen behind has set
  };
  // Only "play" has scale 1. The screens at 0 catch a manager that simply sets the scale to 1 when
  // an advert ends instead of putting back what it found.
  const Behind behinds[] = {{"play", 1}, {"lose screen", 0}, {"win screen", 0}, {"pause", 0}};
  struct Outcome {
    Answer answer;
    std::vector<AdShowStep> steps;
    bool pays, closes;  // rewarded: the reward callback; both: the closing callback
  };
  // Steps are what the scripted SDK reports after a show. With `failed`, and with `never`, which
  // reports nothing, the game is given back but no callback is expected to run.
  const Outcome outcomes[] = {
      {Answer::dismissed, {AdShowStep::hidden}, false, true},
      {Answer::rewarded, {AdShowStep::displayed, AdShowStep::reward, AdShowStep::hidden}, true, true},
      {Answer::failed, {AdShowStep::failed}, false, false},
      {Answer::never, {}, false, false},
  };
  for (bool ready : {true, false}) {
    for (Kind kind : {Kind::interstitial, Kind::rewarded}) {
      for (const Outcome& o : outcomes) {
        for (const Behind& b : behinds) {
          SCOPED_TRACE(std::string(ready ? "ready" : "not ready") + (kind == Kind::rewarded ? " rewarded" : " full-screen") +
                       " answer " + std::to_string(int(o.answer)) + " over " + b.what);
          AdsRun run;
          ASSERT_TRUE(run.ok) << run.error;
          eng::ScriptedAds::Kind& script = kind == Kind::rewarded ? run.sdk->rewarded : run.sdk->interstitial;
          // The script has to be filled before the first step, because the manager asks for its
          // first loads during those frames.
          script.loads = {ready ? AdLoadAnswer::loaded : AdLoadAnswer::never};
          script.shows = {o.steps};
          // Shortened so that the `never` case ends soon. The timeout must count real time, since
          // game time stands still while the advert is up.
          run.manager()->showTimeout = 2;
          run.step(3);  // started, loaded
          // Set after loading and just before the request, so this is the scale the manager finds
          // and has to restore.
          eng::Time::setTimeScale(b.scale);

          Calls calls;
          bool shown;
          if (kind == Kind::interstitial) {
            shown = run.manager()->ShowInterstitial([&] { ++calls.completed; });
          } else {
            shown = run.manager()->ShowRewarded([&] { ++calls.reward; }, [&] { ++calls.unCompleted; });
          }
          EXPECT_EQ(shown, ready);
          if (!ready) {
            // Answered at once, the game untouched, no reward.
            EXPECT_EQ(eng::Time::timeScale(), b.scale);
            EXPECT_EQ(run.volume(), 1.f);
            // Only one of the two closing callbacks is passed for each kind, so the sum is 1
            // whichever kind this is.
            EXPECT_EQ(calls.completed + calls.unCompleted, 1);
            EXPECT_EQ(calls.reward, 0);
            EXPECT_TRUE(script.showRequests.empty()) << "the SDK is not asked for what it has not got";
            continue;
          }
          EXPECT_EQ(eng::Time::timeScale(), 0.f) << "game time stands while the advert is up";
          EXPECT_EQ(run.volume(), 0.f) << "and the sound is off";
          // Read while the advert is still up, so that the check at the end counts only loads
          // asked for after it closed.
          const size_t loadsBefore = script.loadRequests.size();
          // 2.5 s is 20 frames, enough to pass the 2 s timeout; the scripted endings need only
          // 0.25 s, which is 2 frames.
          run.wait(o.answer == Answer::never ? 2.5 : 0.25);
          EXPECT_FALSE(run.manager()->IsShowing());
          EXPECT_EQ(eng::Time::timeScale(), b.scale) << "the screen behind is still up";
          EXPECT_EQ(run.volume(), 1.f);
          const bool isRewarded = kind == Kind::rewarded;
          const bool pays = isRewarded && o.pays;
          EXPECT_EQ(calls.reward, pays ? 1 : 0);
          EXPECT_EQ(calls.completed, !isRewarded && o.closes ? 1 : 0);
          // For a rewarded advert this is the closing callback, not a sign of a missed reward: in
          // the `rewarded` outcome both `reward` and `unCompleted` are 1.
          EXPECT_EQ(calls.unCompleted, isRewarded && o.closes ? 1 : 0);
          EXPECT_GT(script.loadRequests.size(), loadsBefore) << "the next advert is asked for";
        }
      }
    }
  }
}

TEST(AdsManager, AFailedLoadIsTriedAgainEveryThreeSecondsOfRealTimeEvenWhilePaused) {
  AdsRun run;
  ASSERT_TRUE(run.ok) << run.error;
  // The two scripts part at the second try, where the full-screen load fails again and the
  // rewarded one succeeds. That shows each kind keeps its own retry and stops once it has an
  // advert.
  run.sdk->interstitial.loads = {AdLoadAnswer::failed, AdLoadAnswer::failed, AdLoadAnswer::loaded};
  run.sdk->rewarded.loads = {AdLoadAnswer::failed, AdLoadAnswer::loaded};
  run.step(2);  // started; first loads asked and failed
  // With the scale at 0 a retry timer on game time would never run out, so the later requests
  // prove that it uses real time.
  eng::Time::setTimeScale(0);  // a lose screen
  ASSERT_EQ(run.sdk->interstitial.loadRequests.size(), 1u);
  // 22 frames, which stay short of 3 s after the failure; the 4 frames that follow carry it past
  // that mark.
  run.wait(2.75);
  EXPECT_EQ(run.sdk->interstitial.loadRequests.size(), 1u) << "not before 3 s";
  run.wait(0.5);
  EXPECT_EQ(run.sdk->interstitial.loadRequests.size(), 2u);
  EXPECT_EQ(run.sdk->rewarded.loadRequests.size(), 2u);
  // The request is already counted, but its answer takes another frame to reach the manager.
  run.step(1);
  EXPECT_TRUE(VHAdsManager::IsAvailableRewarded()) << "loaded at the second try";
  EXPECT_FALSE(VHAdsManager::IsAvailableInterstitial());
  run.wait(3);
  EXPECT_EQ(run.sdk->interstitial.loadRequests.size(), 3u);
  EXPECT_EQ(run.sdk->rewarded.loadRequests.size(), 2u) << "a ready advert is not loaded again";
  run.step(1);
  EXPECT_TRUE(VHAdsManager::IsAvailableInterstitial());
}

TEST(AdsManager, TheFirstManagerLivesThroughSceneLoadsAndLaterCopiesGo) {
  AdsRun run;
  ASSERT_TRUE(run.ok) << run.error;
  run.step(2);
  VHAdsManager* first = run.manager();
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 2; ++i) {
    // ads2 holds the same objects as ads, so every load brings in another AdsManager prefab that
    // has to give way to the first one.
    eng::loadScene("ads2");
    run.step(2);
    EXPECT_EQ(run.manager(), first);
    int managers = 0;
    // The roots are counted as well, because an unchanged Instance alone would not show that the
    // later copy has left the scene.
    for (const auto& root : run.sim->scene().roots()) managers += root->getComponent<VHAdsManager>() != nullptr;
    EXPECT_EQ(managers, 1);
  }
  // One request in all also means that the short-lived copies asked for no load of their own
  // before they went.
  EXPECT_EQ(run.sdk->interstitial.loadRequests.size(), 1u) << "the SDK is started once";
  EXPECT_TRUE(VHAdsManager::IsAvailableInterstitial());
}

TEST(AdsManager, ASecondRequestWhileOneIsUpIsDroppedAndFullScreenAdvertsKeepTheirInterval) {
  AdsRun run;
  ASSERT_TRUE(run.ok) << run.error;
  // One inner list per show, in order: the empty one reports nothing, the second closes the advert
  // shown at the end of the test.
  run.sdk->interstitial.shows = {{}, {AdShowStep::hidden}};  // the first is up until the test closes it
  run.step(3);
  int first = 0, second = 0, rewardClosed = 0;
  ASSERT_TRUE(run.manager()->ShowInterstitial([&] { ++first; }));  // a level-up
  EXPECT_FALSE(run.manager()->ShowInterstitial([&] { ++second; })) << "death right after";
  EXPECT_FALSE(run.manager()->ShowRewarded({}, [&] { ++rewardClosed; }));
  // A refused request still runs its closing callback before the call returns, so a caller that
  // continues the game from there is not left waiting.
  EXPECT_EQ(second, 1) << "the dropped request is answered at once";
  EXPECT_EQ(rewardClosed, 1);
  EXPECT_EQ(run.sdk->interstitial.showRequests.size(), 1u);
  EXPECT_TRUE(run.sdk->rewarded.showRequests.empty());

  // The test plays the SDK's part here and closes the advert by its id; the manager acts on it in
  // the frames that follow.
  eng::ads().postInterstitialHidden(run.manager()->maxInterstitialId);
  run.step(2);
  EXPECT_EQ(first, 1) << "the first advert's callback is its own";
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
  // An advert is ready again, so the refusal a minute later comes from the interval and not from a
  // missing advert.
  EXPECT_TRUE(VHAdsManager::IsAvailableInterstitial());

  run.wait(60);
  EXPECT_FALSE(run.manager()->ShowInterstitial()) << "a restart a minute later shows none";
  // 60 + 31 s makes 91 s since the close, just past the 90 s interval.
  run.wait(31);
  EXPECT_TRUE(run.manager()->ShowInterstitial()) << "90 s after the last one ended";
  run.step(2);
  EXPECT_EQ(run.sdk->interstitial.showRequests.size(), 2u);
}

TEST(AdsManager, ShowingBeforeTheSdkHasStartedOrWithItSwitchedOffLeavesTheGameAlone) {
  for (bool switchedOff : {false, true}) {
    SCOPED_TRACE(switchedOff ? "isUsedAppLovinMaxSDK false" : "SDK never started");
    AdsRun run;
    ASSERT_TRUE(run.ok) << run.error;
    // Either switch must be set before the first step, because the SDK is started during it.
    if (switchedOff) {
      run.manager()->isUsedAppLovinMaxSDK = false;
    } else {
      run.sdk->initialises = false;
    }
    run.step(3);
    int closed = 0;
    EXPECT_FALSE(run.manager()->ShowInterstitial([&] { ++closed; }));
    EXPECT_FALSE(run.manager()->ShowRewarded({}, [&] { ++closed; }));
    // Both closing callbacks share this counter, so 2 stands for one immediate answer to each
    // request.
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
    EXPECT_EQ(run.volume(), 1.f);
    EXPECT_FALSE(VHAdsManager::IsAvailableRewarded());
  }
}

TEST(AdsManager, DevelopmentBuildShowsTheFakeScreenAndLeavesTimeAndSoundAlone) {
  AdsRun run(adstest::scene(), true);
  ASSERT_TRUE(run.ok) << run.error;
  run.step(3);
  eng::GameObject* canvas = run.sim->find("AdsManager/AdCanvas");
  ASSERT_NE(canvas, nullptr);
  EXPECT_FALSE(canvas->activeSelf());
  ASSERT_TRUE(run.manager()->ShowInterstitial());
  EXPECT_TRUE(canvas->activeSelf());
  EXPECT_EQ(run.manager()->fakeAdevertText->text, "Interstitial Ads");
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
  EXPECT_EQ(run.volume(), 1.f);
  run.step(1);
  ASSERT_NE(eng::ui::click(*run.sim, "AdsManager/AdCanvas/CloseButton"), nullptr);
  // Closing the fake screen also ends the advert; otherwise the rewarded request below would be
  // dropped as a second one.
  EXPECT_FALSE(canvas->activeSelf());

  // Starts as true so that the test fails both when the canvas is already up at the reward and
  // when the reward callback never runs.
  bool canvasUpAtReward = true;
  ASSERT_TRUE(run.manager()->ShowRewarded([&] { canvasUpAtReward = canvas->activeSelf(); }));
  EXPECT_FALSE(canvasUpAtReward) << "the reward comes before the fake screen";
  EXPECT_EQ(run.manager()->fakeAdevertText->text, "Rewarded Video Ads");
  // The scripted SDK is installed in this run too, so its empty list shows that the fake screen
  // took its place.
  EXPECT_TRUE(run.sdk->rewarded.showRequests.empty());
}

TEST(AdsManager, ABannerIsPlacedTwoSecondsAfterItIsAskedForOnlyWhenNeeded) {
  for (bool needed : {false, true}) {
    SCOPED_TRACE(needed ? "isNeedBanner" : "no banner");
    AdsRun run;
    ASSERT_TRUE(run.ok) << run.error;
    run.step(2);
    // Set on the running manager before ShowBanner, so the two passes differ in nothing but this
    // flag.
    run.manager()->isNeedBanner = needed;
    run.manager()->maxBannerType = VHAdsManager::MaxBannerPosition::TopCenter;
    run.manager()->ShowBanner();
    // 14 frames, short of the 2 s delay; the next 4 bring the total to 2.25 s.
    run.wait(1.75);
    EXPECT_TRUE(run.sdk->banners.empty());
    run.wait(0.5);
    const std::vector<std::string> placed = {"create tidemaw-banner at 1", "show tidemaw-banner"};
    EXPECT_EQ(run.sdk->banners, needed ? placed : std::vector<std::string>{});
    run.manager()->HideBanner();
    // The destroy goes out even when no banner was placed. In that pass the list is empty until
    // now, so back() depends on this entry being there.
    EXPECT_EQ(run.sdk->banners.back(), "destroy tidemaw-banner");
  }
}

}  // namespace
