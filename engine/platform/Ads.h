#pragma once
// The advertising SDK as the game sees it: start with a key, load / ask / show interstitial and
// rewarded adverts by ad-unit id, place a banner, and hear back through events. Whoever
// answers (a provider: house, none, scripted) only posts events; they reach their listeners
// on the main thread at the start of the next frame, never from inside a call, so a handler
// may ask for the next advert at once.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"

namespace eng {

class Engine;
class Ads;

// Where a banner goes (the numbers are the scene files' values).
enum class AdBannerPosition { TopLeft = 0, TopCenter, TopRight, Centered, BottomLeft, BottomCenter, BottomRight };

// What the SDK tells the initialised handler; the game does not read it.
struct AdsConfiguration {
  std::string provider;
};

// Error codes a provider may report.
namespace AdError {
inline constexpr int kNoFill = 204;          // nothing to show right now
inline constexpr int kNotInitialised = -1;   // a load or show before the SDK started
inline constexpr int kNotReady = -2;         // a show with nothing loaded for that unit
inline constexpr int kAlreadyShowing = -3;   // a show while another advert is up
}  // namespace AdError

// One advert network stand-in. It is asked, and answers by posting through `ads()`; every
// answer is delivered in the frame loop. `tick` runs once a frame with the real frame time.
class AdsProvider {
 public:
  virtual ~AdsProvider() = default;
  virtual const char* name() const = 0;
  // Once, with the key given to the SDK; answer with Ads::postInitialised.
  virtual void initialise(const std::string& key) = 0;
  virtual void loadInterstitial(const std::string& unit) = 0;
  virtual void showInterstitial(const std::string& unit) = 0;
  virtual void loadRewarded(const std::string& unit) = 0;
  virtual void showRewarded(const std::string& unit) = 0;
  virtual void createBanner(const std::string& unit, AdBannerPosition position) {}
  virtual void showBanner(const std::string& unit) {}
  virtual void destroyBanner(const std::string& unit) {}
  // An advert this provider draws is on screen (for checks and screenshots).
  virtual bool showing() const { return false; }
  virtual void tick(float realDt) {}

 protected:
  friend class Ads;
  Ads* ads_ = nullptr;
  Ads& ads() const { return *ads_; }
};

// Options a provider is made with: what the settings file and the command line say.
struct AdsProviderOptions {
  int failLoads = 0;       // house: the first N loads of each kind fail (-1: all of them)
  std::string script;      // scripted: a JSON script (see ScriptedAds.h); empty: every request succeeds
};

class Ads {
 public:
  using Factory = std::function<std::unique_ptr<AdsProvider>(Engine&, const AdsProviderOptions&)>;

  explicit Ads(Engine& engine);
  ~Ads();
  Ads(const Ads&) = delete;
  Ads& operator=(const Ads&) = delete;

  // Providers register by name from static objects ("none", "scripted"; "house" from the UI).
  static bool registerProvider(std::string name, Factory make);
  static std::vector<std::string> providerNames();
  // Swaps the provider; what was loaded, shown or queued is forgotten. False (and a log line,
  // the old provider kept) for an unknown name.
  bool useProvider(std::string_view name, const AdsProviderOptions& options = {});
  void useProvider(std::unique_ptr<AdsProvider> provider);
  AdsProvider& provider() { return *provider_; }
  const char* providerName() const { return provider_->name(); }

  // ---- the SDK's operations ----
  void setSdkKey(std::string key) { key_ = std::move(key); }
  const std::string& sdkKey() const { return key_; }
  void initializeSdk();
  bool isInitialized() const { return initialised_; }
  void loadInterstitial(const std::string& unit);
  bool isInterstitialReady(const std::string& unit) const;
  void showInterstitial(const std::string& unit);
  void loadRewardedAd(const std::string& unit);
  bool isRewardedAdReady(const std::string& unit) const;
  void showRewardedAd(const std::string& unit);
  void createBanner(const std::string& unit, AdBannerPosition position);
  void showBanner(const std::string& unit);
  void destroyBanner(const std::string& unit);

  // ---- the SDK's events (main thread, start of a frame) ----
  Event<const AdsConfiguration&> sdkInitialized;
  Event<const std::string&> interstitialLoaded;
  Event<const std::string&, int> interstitialLoadFailed;
  Event<const std::string&, int> interstitialDisplayFailed;
  Event<const std::string&> interstitialHidden;
  Event<const std::string&> rewardedLoaded;
  Event<const std::string&, int> rewardedLoadFailed;
  Event<const std::string&, int> rewardedDisplayFailed;
  Event<const std::string&> rewardedDisplayed;
  Event<const std::string&> rewardedHidden;
  Event<const std::string&, const std::string&, int> rewardedReceivedReward;  // unit, label, amount

  // ---- what providers post ----
  void postInitialised();
  void postInterstitialLoaded(const std::string& unit);
  void postInterstitialLoadFailed(const std::string& unit, int code);
  void postInterstitialDisplayFailed(const std::string& unit, int code);
  void postInterstitialHidden(const std::string& unit);
  void postRewardedLoaded(const std::string& unit);
  void postRewardedLoadFailed(const std::string& unit, int code);
  void postRewardedDisplayFailed(const std::string& unit, int code);
  void postRewardedDisplayed(const std::string& unit);
  void postRewardedHidden(const std::string& unit);
  void postRewardedReward(const std::string& unit, const std::string& label, int amount);

  // Main thread, once a frame: the provider's tick, then every posted event in order.
  void deliver(float realDt);
  // Events posted and not yet delivered.
  size_t pending() const { return queue_.size(); }

 private:
  void post(std::function<void()> deliver);

  Engine& engine_;
  std::unique_ptr<AdsProvider> provider_;
  std::string key_;
  bool initialised_ = false;
  bool initialising_ = false;
  // Readiness as the game has heard it: a unit is ready from its loaded event to its show.
  std::map<std::string, bool, std::less<>> interstitialReady_, rewardedReady_;
  std::vector<std::function<void()>> queue_;
};

// The live engine's advertising SDK (main thread). Throws std::logic_error without an engine.
Ads& ads();

// The SDK key of this build (the TIDEMAW_ADS_SDK_KEY cache value; empty unless set).
const std::string& buildAdsKey();

}  // namespace eng
