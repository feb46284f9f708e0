#pragma once
// The game's one contact with the advertising SDK: starts it, keeps one full-screen and one
// rewarded advert loaded (a failed load is tried again every 3 s), shows them with sound
// muted and game time stopped, and gives back the volume and time scale it found when the
// advert ends. One manager for the whole run: the first survives scene loads, later copies
// destroy themselves. A development build shows the fake advert screen instead.
//
// Never stacked, never stuck: a show is made only when the SDK has an advert ready and none
// is up (else the request is answered at once as not shown), full-screen adverts keep a
// minimum interval, and an advert that reports nothing for `showTimeout` real seconds is
// closed as failed.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

class VHAdsManager : public eng::Component {
 public:
  // The SDK's banner positions, in the scene files' numbering.
  enum class MaxBannerPosition { TopLeft = 0, TopCenter, TopRight, Centered, BottomLeft, BottomCenter, BottomRight };
  enum class BannerPositionEnum { BottomCenter = 0, TopCenter = 1 };

  bool isNeedBanner = false;
  std::string maxInterstitialId;
  std::string maxRewardedId;
  std::string maxBannerId;
  MaxBannerPosition maxBannerType = MaxBannerPosition::BottomCenter;
  bool isUsedMoPubSDK = false;  // read by nothing
  bool isUsedAppLovinMaxSDK = true;
  // Seconds of real time between the end of one full-screen advert and the next.
  float minInterstitialInterval = 90;
  // Real seconds an advert may be up without a word from the SDK before it is closed as failed.
  float showTimeout = 60;

  static inline eng::Ref<VHAdsManager> Instance;
  eng::Ref<eng::GameObject> adCanvasGO;
  eng::Ref<eng::Button> fakeAdevertButton;
  eng::Ref<eng::Text> fakeAdevertText;

  eng::Event<> rewardComplited;
  eng::Event<> interstitialCompleted;
  eng::Event<> rewardUnComplited;

  using Callback = std::function<void()>;
  // Both return whether the advert was shown; one that is not is answered at once through its
  // closing callback (interstitialCompleted, rewardUnCompleted) with no reward.
  bool ShowInterstitial(Callback interstitialCompleted = {});
  bool ShowRewarded(Callback rewardCompleted = {}, Callback rewardUnCompleted = {});
  static bool IsAvailableRewarded();
  static bool IsAvailableInterstitial();
  bool IsAvailableRewardedAds() const;
  bool IsAvailableInterstitialAds() const;
  void ShowBanner();
  void HideBanner();
  // An advert (or the fake advert screen) is up.
  bool IsShowing() const { return showing_ != Kind::none; }

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  // Delayed calls and SDK handlers, public for the registry.
  void CreateBanner();
  void LoadMaxInterstitial();
  void LoadMaxRewardedAd();
  void CloseFakeAd();

 private:
  enum class Kind { none, interstitial, rewarded, fake };

  void InitAppLovinSDK();
  void InitializeInterstitial();
  void InitializeRewarded();
  void ShowFakeAd(const std::string& message);
  eng::Routine cr_Retry(bool rewarded);

  void OnInterstitialLoadedEvent(const std::string& unit);
  void OnInterstitialFailedEvent(const std::string& unit, int code);
  void InterstitialFailedToDisplayEvent(const std::string& unit, int code);
  void OnInterstitialDismissedEvent(const std::string& unit);
  void OnRewardedAdLoadedEvent(const std::string& unit);
  void OnRewardedAdFailedEvent(const std::string& unit, int code);
  void OnRewardedAdFailedToDisplayEvent(const std::string& unit, int code);
  void OnRewardedAdDisplayedEvent(const std::string& unit);
  void OnRewardedAdDismissedEvent(const std::string& unit);
  void OnRewardedAdReceivedRewardEvent(const std::string& unit, const std::string& label, int amount);

  // Mutes and stops time, keeping what was there to give back.
  void Hold(Kind kind);
  // Ends the advert that is up: gives back volume and time scale.
  void Release();
  bool CanShow(Kind kind, const char* what) const;

  Kind showing_ = Kind::none;
  float heldVolume_ = 1, heldScale_ = 1;
  double shownAt_ = 0;                  // real time of the show, or of the advert's last event
  double lastInterstitialEnd_ = -1e9;   // real time
  bool subscribed_ = false;
  bool fakeInterstitial_ = false;     // the fake advert screen stands for a full-screen advert
};
