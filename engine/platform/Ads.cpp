/*
 * Puts one advert interface in front of interchangeable providers. Requests go to the current
 * provider once the SDK has started; results come back through the post functions, which queue
 * closures instead of raising events directly. The module's beginFrame calls deliver(), which
 * ticks the provider and then runs the queue, updating the ready flags and raising the events. A
 * caller therefore starts the SDK, waits for its event, loads a unit, and shows it once it is
 * ready.
 */
#include "engine/platform/Ads.h"

#include <stdexcept>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Module.h"
#include "engine/core/Time.h"

namespace eng {
namespace {

// A function-local static is built on first use, so providers can register during static
// initialisation whatever order the source files are initialised in.
std::map<std::string, Ads::Factory, std::less<>>& registry() {
  static std::map<std::string, Ads::Factory, std::less<>> r;
  return r;
}

// No advert network: the SDK starts, and nothing ever loads, so nothing is ever ready.
class NoAds : public AdsProvider {
 public:
  const char* name() const override { return "none"; }
  // Only queues the event; the SDK counts as started when the queue is next delivered.
  void initialise(const std::string&) override { ads().postInitialised(); }
  void loadInterstitial(const std::string&) override {}
  void showInterstitial(const std::string& unit) override { ads().postInterstitialDisplayFailed(unit, AdError::kNotReady); }
  void loadRewarded(const std::string&) override {}
  void showRewarded(const std::string& unit) override { ads().postRewardedDisplayFailed(unit, AdError::kNotReady); }
};

// Its initialiser does the registering, before any lookup by name at run time.
const bool kNoneRegistered = Ads::registerProvider(
    "none", [](Engine&, const AdsProviderOptions&) { return std::make_unique<NoAds>(); });

// A unit that was never loaded counts as not ready, and looking it up adds no entry.
bool isReady(const std::map<std::string, bool, std::less<>>& m, const std::string& unit) {
  auto it = m.find(unit);
  return it != m.end() && it->second;
}

class AdsModule : public Module {
 public:
  explicit AdsModule(Engine& engine) : ads_(engine) {}
  Ads& ads() { return ads_; }
  void beginFrame() override { ads_.deliver(Time::unscaledDeltaTime()); }

 private:
  Ads ads_;
};

// After the web module, before the UI routes this frame's clicks.
TIDEMAW_MODULE(AdsModule, 20);

}  // namespace

// Starting with NoAds means provider_ is set from the outset, so calls need no null check.
Ads::Ads(Engine& engine) : engine_(engine), provider_(std::make_unique<NoAds>()) {
  (void)kNoneRegistered;
  provider_->ads_ = this;
}

Ads::~Ads() = default;

bool Ads::registerProvider(std::string name, Factory make) {
  // Registering a name again replaces the earlier factory.
  registry()[std::move(name)] = std::move(make);
  return true;
}

std::vector<std::string> Ads::providerNames() {
  std::vector<std::string> names;
  for (const auto& [name, make] : registry()) names.push_back(name);
  return names;
}

bool Ads::useProvider(std::string_view name, const AdsProviderOptions& options) {
  // An unknown name leaves the current provider and its state untouched.
  auto it = registry().find(name);
  if (it == registry().end()) {
    std::string known;
    for (const auto& n : providerNames()) known += (known.empty() ? "" : ", ") + n;
    log::error("ads: no advert provider \"" + std::string(name) + "\" (known: " + known + "); keeping " +
               provider_->name());
    return false;
  }
  useProvider(it->second(engine_, options));
  return true;
}

void Ads::useProvider(std::unique_ptr<AdsProvider> provider) {
  if (!provider) return;
  // The old provider is destroyed here, before the queue is cleared, so its undelivered events go
  // too. Readiness and start-up state belonged to it as well, so initializeSdk() must be called
  // again after a switch.
  provider_ = std::move(provider);
  provider_->ads_ = this;
  queue_.clear();
  interstitialReady_.clear();
  rewardedReady_.clear();
  initialised_ = initialising_ = false;
}

void Ads::initializeSdk() {
  // initialising_ covers the gap between the request and its delivered event, so repeated calls
  // start the provider once.
  if (initialised_ || initialising_) return;
  initialising_ = true;
  provider_->initialise(key_);
}

void Ads::loadInterstitial(const std::string& unit) {
  // Refusals are posted like provider results, so the caller hears of them from deliver() and not
  // inside this call.
  if (!initialised_) return postInterstitialLoadFailed(unit, AdError::kNotInitialised);
  provider_->loadInterstitial(unit);
}

bool Ads::isInterstitialReady(const std::string& unit) const { return isReady(interstitialReady_, unit); }

void Ads::showInterstitial(const std::string& unit) {
  if (!initialised_) return postInterstitialDisplayFailed(unit, AdError::kNotInitialised);
  if (!isInterstitialReady(unit)) return postInterstitialDisplayFailed(unit, AdError::kNotReady);
  if (provider_->showing()) return postInterstitialDisplayFailed(unit, AdError::kAlreadyShowing);
  // Readiness is used up before the provider is called: a second show of the same unit fails with
  // kNotReady until another load succeeds.
  interstitialReady_[unit] = false;
  provider_->showInterstitial(unit);
}

void Ads::loadRewardedAd(const std::string& unit) {
  if (!initialised_) return postRewardedLoadFailed(unit, AdError::kNotInitialised);
  provider_->loadRewarded(unit);
}

bool Ads::isRewardedAdReady(const std::string& unit) const { return isReady(rewardedReady_, unit); }

void Ads::showRewardedAd(const std::string& unit) {
  if (!initialised_) return postRewardedDisplayFailed(unit, AdError::kNotInitialised);
  if (!isRewardedAdReady(unit)) return postRewardedDisplayFailed(unit, AdError::kNotReady);
  if (provider_->showing()) return postRewardedDisplayFailed(unit, AdError::kAlreadyShowing);
  // Spent on the attempt, as for interstitials, even if the provider then fails to display it.
  rewardedReady_[unit] = false;
  provider_->showRewarded(unit);
}

void Ads::createBanner(const std::string& unit, AdBannerPosition position) {
  // Banner calls made before the SDK has started are dropped without an event.
  if (initialised_) provider_->createBanner(unit, position);
}
void Ads::showBanner(const std::string& unit) {
  if (initialised_) provider_->showBanner(unit);
}
void Ads::destroyBanner(const std::string& unit) {
  if (initialised_) provider_->destroyBanner(unit);
}

void Ads::post(std::function<void()> fn) { queue_.push_back(std::move(fn)); }

void Ads::postInitialised() {
  post([this] {
    // A provider reporting its start twice raises the event once.
    if (initialised_) return;
    initialised_ = true;
    initialising_ = false;
    sdkInitialized.raise(AdsConfiguration{provider_->name()});
  });
}
void Ads::postInterstitialLoaded(const std::string& unit) {
  // The unit is captured by copy because the caller's string may be gone by the time the queue
  // runs.
  post([this, unit] {
    // Set before the event is raised, so a handler can show the advert straight away.
    interstitialReady_[unit] = true;
    interstitialLoaded.raise(unit);
  });
}
void Ads::postInterstitialLoadFailed(const std::string& unit, int code) {
  post([this, unit, code] {
    interstitialReady_[unit] = false;
    interstitialLoadFailed.raise(unit, code);
  });
}
void Ads::postInterstitialDisplayFailed(const std::string& unit, int code) {
  post([this, unit, code] { interstitialDisplayFailed.raise(unit, code); });
}
void Ads::postInterstitialHidden(const std::string& unit) {
  post([this, unit] { interstitialHidden.raise(unit); });
}
void Ads::postRewardedLoaded(const std::string& unit) {
  post([this, unit] {
    rewardedReady_[unit] = true;
    rewardedLoaded.raise(unit);
  });
}
void Ads::postRewardedLoadFailed(const std::string& unit, int code) {
  post([this, unit, code] {
    // A failed load also clears any readiness left from an earlier one.
    rewardedReady_[unit] = false;
    rewardedLoadFailed.raise(unit, code);
  });
}
void Ads::postRewardedDisplayFailed(const std::string& unit, int code) {
  post([this, unit, code] { rewardedDisplayFailed.raise(unit, code); });
}
void Ads::postRewardedDisplayed(const std::string& unit) {
  post([this, unit] { rewardedDisplayed.raise(unit); });
}
void Ads::postRewardedHidden(const std::string& unit) {
  post([this, unit] { rewardedHidden.raise(unit); });
}
void Ads::postRewardedReward(const std::string& unit, const std::string& label, int amount) {
  post([this, unit, label, amount] { rewardedReceivedReward.raise(unit, label, amount); });
}

void Ads::deliver(float realDt) {
  // Ticking first lets events the provider posts during the tick go out in this same frame.
  provider_->tick(realDt);
  // What handlers post now is delivered next frame.
  std::vector<std::function<void()>> batch;
  // Swapping also keeps the loop valid, since handlers that post grow queue_ and not the vector
  // being walked.
  batch.swap(queue_);
  for (auto& fn : batch) {
    // Caught per event, so a handler that throws a std::exception doesn't stop the rest of the
    // batch.
    try {
      fn();
    } catch (const std::exception& e) {
      log::error(std::string("ads: an advert event handler failed: ") + e.what());
    }
  }
}

Ads& ads() {
  auto* m = engine().module<AdsModule>();
  if (!m) throw std::logic_error("the ads module is not running");
  return m->ads();
}

}  // namespace eng
