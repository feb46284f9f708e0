/*
 * Runs the advert cycle of load, show, close and load again on top of the SDK's events. start
 * begins the SDK, whose initialized event subscribes the handlers and asks for the first adverts.
 * A show request passes CanShow, then Hold records the state and stops the game; a closing event,
 * a display failure or the timeout in update calls Release and asks for the next advert. The field
 * showing_ ties this together: it blocks a second show and tells a handler whether its event
 * belongs to the advert now held.
 */
#include "game/ads/VHAdsManager.h"

#include "engine/audio/AudioModule.h"
#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Ads.h"
#include "engine/ui/EventSystem.h"

TIDEMAW_ENUM(VHAdsManager::MaxBannerPosition, {{"TopLeft", VHAdsManager::MaxBannerPosition::TopLeft},
                                               {"TopCenter", VHAdsManager::MaxBannerPosition::TopCenter},
                                               {"TopRight", VHAdsManager::MaxBannerPosition::TopRight},
                                               {"Centered", VHAdsManager::MaxBannerPosition::Centered},
                                               {"BottomLeft", VHAdsManager::MaxBannerPosition::BottomLeft},
                                               {"BottomCenter", VHAdsManager::MaxBannerPosition::BottomCenter},
                                               {"BottomRight", VHAdsManager::MaxBannerPosition::BottomRight}});

TIDEMAW_COMPONENT(VHAdsManager) {
  d.field("isNeedBanner", &VHAdsManager::isNeedBanner);
  d.field("maxInterstitialId", &VHAdsManager::maxInterstitialId);
  d.field("maxRewardedId", &VHAdsManager::maxRewardedId);
  d.field("maxBannerId", &VHAdsManager::maxBannerId);
  d.field("maxBannerType", &VHAdsManager::maxBannerType);
  d.field("isUsedMoPubSDK", &VHAdsManager::isUsedMoPubSDK);
  d.field("isUsedAppLovinMaxSDK", &VHAdsManager::isUsedAppLovinMaxSDK);
  d.field("minInterstitialInterval", &VHAdsManager::minInterstitialInterval);
  d.field("showTimeout", &VHAdsManager::showTimeout);
  d.field("adCanvasGO", &VHAdsManager::adCanvasGO);
  d.field("fakeAdevertButton", &VHAdsManager::fakeAdevertButton);
  d.field("fakeAdevertText", &VHAdsManager::fakeAdevertText);
  d.method("ShowBanner", &VHAdsManager::ShowBanner);
  d.method("HideBanner", &VHAdsManager::HideBanner);
  d.method("CreateBanner", &VHAdsManager::CreateBanner);
  d.method("LoadMaxInterstitial", &VHAdsManager::LoadMaxInterstitial);
  d.method("LoadMaxRewardedAd", &VHAdsManager::LoadMaxRewardedAd);
  d.method("CloseFakeAd", &VHAdsManager::CloseFakeAd);
}

namespace {

constexpr float kRetrySeconds = 3;
constexpr float kBannerDelay = 2;

eng::AudioModule* audio() { return eng::engine().module<eng::AudioModule>(); }

}  // namespace

void VHAdsManager::awake() {
  if (!Instance) {
    eng::keepAcrossLoads(gameObject());
    Instance = this;
  } else if (Instance.get() != this) {
    // Returning here keeps a duplicate from hiding the canvas and wiring the close button below.
    eng::destroy(gameObject());
    return;
  }
  // Children found by name replace the references set in the scene; without an AdCanvas child
  // those references stay in use.
  if (eng::GameObject* canvas = gameObject()->findChild("AdCanvas")) {
    adCanvasGO = canvas;
    if (eng::GameObject* text = canvas->findChild("FakeMessageText")) fakeAdevertText = text->getComponent<eng::Text>();
    if (eng::GameObject* button = canvas->findChild("CloseButton")) {
      fakeAdevertButton = button->getComponent<eng::Button>();
    }
  }
  if (fakeAdevertButton) fakeAdevertButton->clicked.add(this, &VHAdsManager::CloseFakeAd);
  if (adCanvasGO) adCanvasGO->setActive(false);
}

void VHAdsManager::start() {
  // A duplicate may still get here after awake has asked for its removal; it must not start the
  // SDK a second time.
  if (Instance.get() != this) return;
  // Every object of a scene exists and is enabled by now, so the event system is known.
  if (!eng::EventSystem::current()) {
    eng::log::error(gameObject()->path() +
                    ": VHAdsManager: the scene has no user-interface event system; the fake advert screen's close "
                    "button cannot be pressed");
  }
  if (isUsedAppLovinMaxSDK) InitAppLovinSDK();
}

void VHAdsManager::onDestroy() {
  // A manager going while its advert is up (the end of a run, a test) gives the game back.
  if (showing_ == Kind::interstitial || showing_ == Kind::rewarded) Release();
}

void VHAdsManager::InitAppLovinSDK() {
  eng::Ads& sdk = eng::ads();
  // Subscribed before initializeSdk so that the event cannot be missed, and only once, since a
  // second handler would register every advert handler twice.
  if (!subscribed_) {
    subscribed_ = true;
    // The SDK can outlive this manager, so the handler holds a Ref and does nothing once the
    // manager is gone.
    sdk.sdkInitialized.add([self = eng::Ref<VHAdsManager>(this)](const eng::AdsConfiguration&) {
      if (!self) return;
      self->InitializeInterstitial();
      self->InitializeRewarded();
    });
  }
  sdk.setSdkKey(eng::buildAdsKey());
  sdk.initializeSdk();
}

// The handlers go in before the first load, so that its result is not missed; InitializeRewarded
// keeps the same order.
void VHAdsManager::InitializeInterstitial() {
  eng::Ads& sdk = eng::ads();
  sdk.interstitialLoaded.add(this, &VHAdsManager::OnInterstitialLoadedEvent);
  sdk.interstitialLoadFailed.add(this, &VHAdsManager::OnInterstitialFailedEvent);
  sdk.interstitialDisplayFailed.add(this, &VHAdsManager::InterstitialFailedToDisplayEvent);
  sdk.interstitialHidden.add(this, &VHAdsManager::OnInterstitialDismissedEvent);
  LoadMaxInterstitial();
}

void VHAdsManager::InitializeRewarded() {
  eng::Ads& sdk = eng::ads();
  sdk.rewardedLoaded.add(this, &VHAdsManager::OnRewardedAdLoadedEvent);
  sdk.rewardedLoadFailed.add(this, &VHAdsManager::OnRewardedAdFailedEvent);
  sdk.rewardedDisplayFailed.add(this, &VHAdsManager::OnRewardedAdFailedToDisplayEvent);
  sdk.rewardedDisplayed.add(this, &VHAdsManager::OnRewardedAdDisplayedEvent);
  sdk.rewardedHidden.add(this, &VHAdsManager::OnRewardedAdDismissedEvent);
  sdk.rewardedReceivedReward.add(this, &VHAdsManager::OnRewardedAdReceivedRewardEvent);
  LoadMaxRewardedAd();
}

void VHAdsManager::LoadMaxInterstitial() { eng::ads().loadInterstitial(maxInterstitialId); }

void VHAdsManager::LoadMaxRewardedAd() { eng::ads().loadRewardedAd(maxRewardedId); }

// Real seconds: most adverts are asked for under a paused screen, where game time stands.
eng::Routine VHAdsManager::cr_Retry(bool rewarded) {
  co_await eng::WaitRealSeconds{kRetrySeconds};
  // A load that fails again raises the failure event, which starts another wait, so the attempts
  // go on until one succeeds.
  rewarded ? LoadMaxRewardedAd() : LoadMaxInterstitial();
}

bool VHAdsManager::IsAvailableRewardedAds() const {
  return isUsedAppLovinMaxSDK && eng::ads().isRewardedAdReady(maxRewardedId);
}

bool VHAdsManager::IsAvailableInterstitialAds() const {
  return isUsedAppLovinMaxSDK && eng::ads().isInterstitialReady(maxInterstitialId);
}

// Static, so that callers such as a button's update can ask without holding a manager; with no
// manager the answer is false.
bool VHAdsManager::IsAvailableRewarded() { return Instance && Instance->IsAvailableRewardedAds(); }

bool VHAdsManager::IsAvailableInterstitial() { return Instance && Instance->IsAvailableInterstitialAds(); }

// The first reason that applies is the one logged. The interval binds full-screen adverts only:
// with 90 s and the last one ended at 100, a request at 150 is refused and one at 190 passes. The
// far negative starting value of lastInterstitialEnd_ lets the first request through.
bool VHAdsManager::CanShow(Kind kind, const char* what) const {
  const char* why = nullptr;
  if (showing_ != Kind::none) why = "another advert is up";
  else if (!isUsedAppLovinMaxSDK || !eng::ads().isInitialized()) why = "the advertising SDK is not started";
  else if (kind == Kind::interstitial && !IsAvailableInterstitialAds()) why = "none is loaded";
  else if (kind == Kind::rewarded && !IsAvailableRewardedAds()) why = "none is loaded";
  else if (kind == Kind::interstitial && eng::Time::unscaledTime() - lastInterstitialEnd_ < minInterstitialInterval) {
    why = "the last one ended too recently";
  }
  if (why) eng::log::debug(std::string("VHAdsManager: no ") + what + " advert: " + why);
  return why == nullptr;
}

bool VHAdsManager::ShowInterstitial(Callback callback) {
  if (!CanShow(Kind::interstitial, "full-screen")) {
    if (callback) callback();
    return false;
  }
  // Drops the callback of the previous show, which would otherwise run again when this advert
  // closes.
  interstitialCompleted.clear();
  if (callback) interstitialCompleted.add(callback);
  // The fake screen is reached only after CanShow, so it too needs a loaded advert. It raises no
  // SDK event, so the callback runs here, before the screen opens and not when it closes.
  if (eng::app().isDevelopmentBuild()) {
    if (callback) callback();
    fakeInterstitial_ = true;
    ShowFakeAd("Interstitial Ads");
    return true;
  }
  // Hold comes before the SDK call so that an event raised during the call already finds showing_
  // set and is taken as ours.
  Hold(Kind::interstitial);
  eng::ads().showInterstitial(maxInterstitialId);
  return true;
}

bool VHAdsManager::ShowRewarded(Callback rewardCompleted, Callback rewardUnCompleted) {
  if (!CanShow(Kind::rewarded, "rewarded")) {
    if (rewardUnCompleted) rewardUnCompleted();
    return false;
  }
  rewardComplited.clear();
  rewardUnComplited.clear();
  if (rewardCompleted) rewardComplited.add(rewardCompleted);
  if (rewardUnCompleted) rewardUnComplited.add(rewardUnCompleted);
  if (eng::app().isDevelopmentBuild()) {
    // In a development build the reward is granted as the fake screen opens, without waiting for
    // it to be closed.
    if (rewardCompleted) rewardCompleted();
    fakeInterstitial_ = false;
    ShowFakeAd("Rewarded Video Ads");
    return true;
  }
  Hold(Kind::rewarded);
  eng::ads().showRewardedAd(maxRewardedId);
  return true;
}

void VHAdsManager::ShowFakeAd(const std::string& message) {
  // The fake screen skips Hold, so time and sound run on. Its own kind blocks other adverts
  // through CanShow and keeps the timeout in update away from it.
  showing_ = Kind::fake;
  if (adCanvasGO) adCanvasGO->setActive(true);
  if (fakeAdevertText) fakeAdevertText->SetText(message);
}

void VHAdsManager::CloseFakeAd() {
  if (adCanvasGO) adCanvasGO->setActive(false);
  // The canvas is hidden in any case, but the state changes only if the fake screen was up, so a
  // real advert's hold is not dropped.
  if (showing_ != Kind::fake) return;
  showing_ = Kind::none;
  // Only a fake full-screen advert starts the minimum interval, as with real ones; a rewarded one
  // leaves it alone.
  if (fakeInterstitial_) lastInterstitialEnd_ = eng::Time::unscaledTime();
}

// Must not run while an advert is already held: it would save the zeros set here as the values to
// give back. CanShow rules that out by refusing when showing_ is not none.
void VHAdsManager::Hold(Kind kind) {
  showing_ = kind;
  shownAt_ = eng::Time::unscaledTime();
  heldScale_ = eng::Time::timeScale();
  eng::Time::setTimeScale(0);
  if (eng::AudioModule* a = audio()) {
    heldVolume_ = a->listenerVolume();
    a->setListenerVolume(0);
  }
}

void VHAdsManager::Release() {
  // Makes a second call harmless, for example a close event that arrives after the timeout has
  // already released the advert.
  if (showing_ != Kind::interstitial && showing_ != Kind::rewarded) return;
  if (showing_ == Kind::interstitial) lastInterstitialEnd_ = eng::Time::unscaledTime();
  showing_ = Kind::none;
  // Give back what was there, unless someone else has set it meanwhile.
  if (eng::Time::timeScale() == 0) eng::Time::setTimeScale(heldScale_);
  if (eng::AudioModule* a = audio(); a && a->listenerVolume() == 0) a->setListenerVolume(heldVolume_);
}

void VHAdsManager::update() {
  if (showing_ != Kind::interstitial && showing_ != Kind::rewarded) return;
  // Measured in real time because Hold has stopped game time. With 60 s, an advert shown at 100 is
  // given up at 160, but a displayed event at 103 moves that to 163.
  if (eng::Time::unscaledTime() - shownAt_ < showTimeout) return;
  // Read before Release, which resets showing_, so that the right kind is loaded again.
  const bool rewarded = showing_ == Kind::rewarded;
  eng::log::warn(gameObject()->path() + ": VHAdsManager: the " + (rewarded ? "rewarded" : "full-screen") +
                 " advert reported nothing for " + std::to_string(int(showTimeout)) + " s; closed as failed");
  Release();
  rewarded ? LoadMaxRewardedAd() : LoadMaxInterstitial();
}

// ---- SDK events ----

void VHAdsManager::OnInterstitialLoadedEvent(const std::string&) {}

void VHAdsManager::OnInterstitialFailedEvent(const std::string&, int) { startRoutine(cr_Retry(false), "cr_Retry"); }

void VHAdsManager::InterstitialFailedToDisplayEvent(const std::string&, int) {
  // A failure that arrives when no full-screen advert is held changes no time or sound and only
  // asks for the next load.
  if (showing_ == Kind::interstitial) Release();
  LoadMaxInterstitial();
}

void VHAdsManager::OnInterstitialDismissedEvent(const std::string&) {
  // Taken before Release clears showing_. After a timeout it is false, so a late close event does
  // not run the callback.
  const bool ours = showing_ == Kind::interstitial;
  Release();  // before the callback, so that it finds the game as it was
  if (ours) interstitialCompleted.raise();
  LoadMaxInterstitial();
}

void VHAdsManager::OnRewardedAdLoadedEvent(const std::string&) {}

void VHAdsManager::OnRewardedAdFailedEvent(const std::string&, int) { startRoutine(cr_Retry(true), "cr_Retry"); }

void VHAdsManager::OnRewardedAdFailedToDisplayEvent(const std::string&, int) {
  if (showing_ == Kind::rewarded) Release();
  LoadMaxRewardedAd();
}

void VHAdsManager::OnRewardedAdDisplayedEvent(const std::string&) {
  if (showing_ == Kind::rewarded) shownAt_ = eng::Time::unscaledTime();
}

void VHAdsManager::OnRewardedAdDismissedEvent(const std::string&) {
  const bool ours = showing_ == Kind::rewarded;
  Release();
  // Raised on closing whether or not a reward came first, so it serves as the closing callback and
  // not as proof that no reward was given.
  if (ours) rewardUnComplited.raise();
  LoadMaxRewardedAd();
}

// The advert may still be on screen: sound and time come back only when it is closed.
void VHAdsManager::OnRewardedAdReceivedRewardEvent(const std::string&, const std::string&, int) {
  // The reward counts as a sign of life and restarts the timeout; showing_ stays set until the
  // close event.
  if (showing_ == Kind::rewarded) shownAt_ = eng::Time::unscaledTime();
  rewardComplited.raise();
}

// ---- banner ----

void VHAdsManager::ShowBanner() {
  // The delayed call finds CreateBanner by its registered name, so a rename must change both
  // places.
  if (isNeedBanner) invoke("CreateBanner", kBannerDelay);
}

void VHAdsManager::CreateBanner() {
  // The cast needs MaxBannerPosition and the engine's enum to keep the same numbering;
  // BottomCenter, for instance, is passed as 5.
  eng::ads().createBanner(maxBannerId, eng::AdBannerPosition(int(maxBannerType)));
  eng::ads().showBanner(maxBannerId);
}

// The banner is destroyed, not just hidden, so showing it again goes through CreateBanner.
void VHAdsManager::HideBanner() { eng::ads().destroyBanner(maxBannerId); }
