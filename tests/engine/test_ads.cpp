// The advertising SDK seam: answers reach their listeners in the frame loop, never from inside
// a call; readiness is what the game has heard; providers are chosen by name; the scripted
// provider's script is checked.
#include "engine/platform/Ads.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Simulation.h"
#include "engine/platform/ScriptedAds.h"
#include "tests/support/TestKinds.h"

namespace {

// Puts a scripted provider behind eng::ads() for the life of one test. Members are built in order
// before the constructor body runs, so log capture covers the simulation from its start and the
// simulation exists before the provider is installed.
struct AdsSim {
  test::LogCapture logs;
  eng::Simulation sim{eng::SimulationOptions{TIDEMAW_CONTENT_DIR, {}}};
  eng::ScriptedAds* sdk = nullptr;
  AdsSim() {
    auto s = std::make_unique<eng::ScriptedAds>();
    // The raw pointer has to be taken before the move, which leaves s null. The seam owns the
    // provider from then on, so sdk is for looking only and should not be used once a test has
    // switched to another provider.
    sdk = s.get();
    eng::ads().useProvider(std::move(s));
  }
};

TEST(Ads, AnswersComeInTheNextFrameAndReadinessFollowsWhatWasHeard) {
  AdsSim a;
  eng::Ads& ads = eng::ads();
  std::vector<std::string> heard;
  ads.sdkInitialized.add([&](const eng::AdsConfiguration& c) { heard.push_back("started by " + c.provider); });
  ads.interstitialLoaded.add([&](const std::string& u) { heard.push_back("loaded " + u); });
  ads.interstitialLoadFailed.add([&](const std::string& u, int code) { heard.push_back("load failed " + u + " " + std::to_string(code)); });
  ads.interstitialDisplayFailed.add([&](const std::string& u, int code) { heard.push_back("display failed " + u + " " + std::to_string(code)); });
  ads.interstitialHidden.add([&](const std::string& u) { heard.push_back("hidden " + u); });

  // A load before initializeSdk is still answered: one step later the listener hears code -1.
  ads.loadInterstitial("i");
  a.sim.step(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"load failed i -1"})) << "not started yet";
  heard.clear();

  ads.setSdkKey("key-1");
  ads.initializeSdk();
  EXPECT_TRUE(heard.empty()) << "never from inside the call";
  a.sim.step(1);
  EXPECT_EQ(a.sdk->key, "key-1");
  ASSERT_TRUE(ads.isInitialized());
  ads.loadInterstitial("i");
  // This show is refused with code -2 although a load is already under way, because readiness
  // changes when the loaded event is delivered and not when the load is requested.
  ads.showInterstitial("i");  // before the loaded event is heard
  EXPECT_FALSE(ads.isInterstitialReady("i"));
  a.sim.step(1);
  EXPECT_TRUE(ads.isInterstitialReady("i"));
  EXPECT_FALSE(ads.isInterstitialReady("other"));
  ads.showInterstitial("i");
  EXPECT_FALSE(ads.isInterstitialReady("i")) << "a shown advert is used up";
  a.sim.step(1);
  // The list was cleared after the early load, so it holds the later steps in order: the start,
  // then the load with the refused show, then the accepted show, which ends in hidden.
  EXPECT_EQ(heard, (std::vector<std::string>{"started by scripted", "loaded i", "display failed i -2", "hidden i"}));
  EXPECT_EQ(a.sdk->interstitial.showRequests.size(), 1u) << "the provider is asked only for what it has loaded";
}

TEST(Ads, ProvidersAreChosenByNameAndAnUnknownOneKeepsTheOld) {
  AdsSim a;
  EXPECT_TRUE(eng::ads().useProvider("none"));
  EXPECT_STREQ(eng::ads().providerName(), "none");
  // A refused name returns false and leaves the provider from the line before in place, so the
  // caller is never left without one.
  EXPECT_FALSE(eng::ads().useProvider("elsewhere"));
  EXPECT_STREQ(eng::ads().providerName(), "none");
  EXPECT_TRUE(a.logs.has("no advert provider \"elsewhere\""));
  // Nothing ever loads with none.
  eng::ads().initializeSdk();
  a.sim.step(1);
  // Three steps leave room for a late answer, so the advert staying unready is not just a matter
  // of asking too early.
  eng::ads().loadRewardedAd("r");
  a.sim.step(3);
  EXPECT_TRUE(eng::ads().isInitialized());
  EXPECT_FALSE(eng::ads().isRewardedAdReady("r"));
}

TEST(Ads, AdvertScriptsAreCheckedKeyByKey) {
  struct Case {
    const char* script;
    const char* error;  // empty: accepted
  };
  const Case cases[] = {
      {R"({"interstitial": {"loads": ["failed", "never", "loaded"], "shows": [["hidden"], []]}})", ""},
      {R"({"initialise": false, "rewarded": {"shows": [["displayed", "reward", "hidden"], ["failed"]]}})", ""},
      {R"([1])", "JSON object"},
      {R"({"banner": {}})", "unknown key \"banner\""},
      {R"({"rewarded": {"loads": ["maybe"]}})", "\"maybe\" is not loaded"},
      {R"({"rewarded": {"shows": ["hidden"]}})", "not a list of steps"},
      {R"({"rewarded": {"shows": [["closed"]]}})", "\"closed\" is not displayed"},
      {R"({"interstitial": {"skips": []}})", "is not loads or shows"},
      {R"({"initialise": "yes"})", "true or false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Made afresh for each script, so a message left by an earlier case cannot satisfy a later
    // one.
    std::string error;
    auto s = eng::ScriptedAds::fromJson(c.script, error);
    // Success and failure are checked in one comparison: a script must come back exactly when its
    // row has no expected error.
    EXPECT_EQ(s != nullptr, std::string(c.error).empty());
    if (!s) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  std::string error;
  // Accepting a script does not prove it was kept, so the first one is parsed again and its
  // answers are counted: three loads, and two shows of which the second has no steps.
  auto s = eng::ScriptedAds::fromJson(cases[0].script, error);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->interstitial.loads.size(), 3u);
  EXPECT_EQ(s->interstitial.shows.size(), 2u);
  EXPECT_TRUE(s->interstitial.shows[1].empty()) << "a show never answered";
}

}  // namespace
