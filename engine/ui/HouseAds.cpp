// The "house" advert provider: offline adverts of our own. A full-screen card from
// content/ads/house.json (the game's own pictures, its other modes and tips) drawn with the
// HouseAdvert prefab over everything; its close control appears after a short delay. The
// rewarded card counts down on screen and pays when the count ends; closed earlier, it pays
// nothing. Loads take a moment and can be made to fail (the settings' failed loads), so the
// game's retry path is the real one. Every time is real time: the game is paused meanwhile.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/platform/Ads.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"

namespace eng {
namespace {

// These defaults are also the fallback: a missing or mistyped key in the data leaves the value
// given here, for that key alone.
struct Card {
  std::string title = "Tidemaw";
  std::string text = "A crocodile's life on the savanna.";
  std::string picture = "hud/coin";
  Color colour{0.16f, 0.34f, 0.2f, 1};
  Color pictureColour{1, 1, 1, 1};  // the sheets' icons are white, to be tinted
};

// Holds the defaults for keys that house.json leaves out. After loadConfig, cards has at least one
// entry, which show() depends on.
struct HouseConfig {
  float loadSeconds = 0.5f;
  float closeDelay = 3;
  float rewardSeconds = 5;
  float maxSeconds = 45;  // a card left alone closes itself, as a network's adverts end
  std::vector<Card> cards;
  Card rewarded;
  std::string bannerText = "Tidemaw";
  Color bannerColour{0.16f, 0.34f, 0.2f, 0.95f};
};

// Takes all four channels or none: [1, 0, 0] has three entries, so the whole fallback is returned.
// Numbers are passed on without clamping.
Color readColour(const Json& j, Color fallback) {
  if (!j.is_array() || j.size() != 4) return fallback;
  for (const auto& v : j) {
    if (!v.is_number()) return fallback;
  }
  return Color{j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
}

Card readCard(const Json& j) {
  Card c;
  // Json::value throws on anything but an object, so other kinds leave here with the default card.
  // Below, a missing key reads as null, fails is_string and keeps its default.
  if (!j.is_object()) return c;
  if (j.value("title", Json()).is_string()) c.title = j["title"].get<std::string>();
  if (j.value("text", Json()).is_string()) c.text = j["text"].get<std::string>();
  if (j.value("picture", Json()).is_string()) c.picture = j["picture"].get<std::string>();
  c.colour = readColour(j.value("colour", Json()), c.colour);
  c.pictureColour = readColour(j.value("pictureColour", Json()), c.pictureColour);
  return c;
}

// A missing key gives the fallback silently, a bad one with a warning. Both 0 and 60 are accepted;
// 61 or the string "5" is not.
float readSeconds(const Json& j, const char* key, float fallback, const std::string& where) {
  if (!j.contains(key)) return fallback;
  const Json& v = j[key];
  // is_number has to come first, because get<double> throws on a string.
  if (!v.is_number() || !(v.get<double>() >= 0) || v.get<double>() > 60) {
    log::warn(where + ": " + key + " is not 0 to 60 seconds; using " + std::to_string(fallback));
    return fallback;
  }
  return v.get<float>();
}

// Does not report failure to the caller: an unreadable file or a root that is no object gives the
// default timings and one default card.
HouseConfig loadConfig(const std::filesystem::path& file) {
  HouseConfig c;
  const std::string where = file.string();
  Json j;
  std::string error;
  if (!readJsonFile(file, j, error) || !j.is_object()) {
    log::warn("ads: house adverts: " + (error.empty() ? where + " is not an object" : error) + "; one plain card instead");
    c.cards.push_back(Card{});
    return c;
  }
  c.loadSeconds = readSeconds(j, "loadSeconds", c.loadSeconds, where);
  c.closeDelay = readSeconds(j, "closeDelay", c.closeDelay, where);
  c.rewardSeconds = readSeconds(j, "rewardSeconds", c.rewardSeconds, where);
  // The automatic close must not come before the close control or the reward. A maxSeconds of 2
  // with a closeDelay of 3 and a rewardSeconds of 5 becomes 5.
  c.maxSeconds = std::max({readSeconds(j, "maxSeconds", c.maxSeconds, where), c.closeDelay, c.rewardSeconds});
  for (const auto& card : j.value("cards", Json::array())) c.cards.push_back(readCard(card));
  // show() takes a remainder by the number of cards, so an empty list would divide by zero.
  if (c.cards.empty()) c.cards.push_back(Card{});
  c.rewarded = readCard(j.value("rewarded", Json()));
  const Json banner = j.value("banner", Json());
  if (banner.is_object()) {
    if (banner.value("text", Json()).is_string()) c.bannerText = banner["text"].get<std::string>();
    c.bannerColour = readColour(banner.value("colour", Json()), c.bannerColour);
  }
  return c;
}

// A null root, a missing child and a missing component all give null, so callers simply skip
// whatever the prefab lacks.
template <class T>
T* part(GameObject* root, const char* path) {
  GameObject* go = root ? root->findChild(path) : nullptr;
  return go ? go->getComponent<T>() : nullptr;
}

// Anchor (and pivot) of a banner at each position, in AdBannerPosition order.
constexpr vec2 kBannerAnchors[] = {{0, 1}, {0.5f, 1}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0.5f, 0}, {1, 0}};

// Load requests wait in loads_ until tick() has counted them down and posted the result. A show
// request spawns the card and fills show_, which tick() then advances until closeCard() or
// finish() clears it and posts the hidden event. Banners live apart from this, one per unit, and
// need no ticking.
class HouseAds : public AdsProvider {
 public:
  HouseAds(Engine& engine, const AdsProviderOptions& options)
      : engine_(engine), config_(loadConfig(engine.contentDir() / "ads" / "house.json")), failLoads_(options.failLoads) {}
  // The card and banners are marked to outlive scene loads, so a scene change would not clear them
  // away. No hidden event is posted from here.
  ~HouseAds() override {
    // A card left up when the provider goes would keep its close control bound to us.
    if (show_ && show_->root) engine_.scene().destroy(show_->root.get());
    for (auto& [unit, banner] : banners_) {
      if (banner) engine_.scene().destroy(banner.get());
    }
  }

  const char* name() const override { return "house"; }
  // The constructor has already read the configuration, so there is nothing to wait for.
  void initialise(const std::string&) override { ads().postInitialised(); }
  void loadInterstitial(const std::string& unit) override { queueLoad(false, unit); }
  void loadRewarded(const std::string& unit) override { queueLoad(true, unit); }
  void showInterstitial(const std::string& unit) override { show(false, unit); }
  void showRewarded(const std::string& unit) override { show(true, unit); }
  bool showing() const override { return show_.has_value(); }

  void createBanner(const std::string& unit, AdBannerPosition position) override {
    // A live banner is kept as it is, even when another position is asked for. An entry whose
    // object has gone is replaced below.
    if (banners_.count(unit) && banners_[unit]) return;
    GameObject* root = spawn("HouseBanner");
    if (!root) return;
    // Stays hidden until showBanner() is called for the unit.
    root->setActive(false);
    if (auto* strip = part<UiRect>(root, "Strip")) {
      // Keeps the index within the seven entries of the table, whatever number the enum value
      // carries.
      const vec2 a = kBannerAnchors[std::clamp(int(position), 0, 6)];
      // Equal anchors pin the strip to one point instead of stretching it, and the same pivot puts
      // its matching corner or edge there: with {1, 1} its own (1, 1) corner lies on the parent's.
      strip->anchorMin = strip->anchorMax = strip->pivot = a;
      strip->setAnchoredPosition({0, 0});
    }
    if (auto* image = part<Image>(root, "Strip")) image->color = config_.bannerColour;
    if (auto* label = part<Text>(root, "Strip/Label")) label->SetText(config_.bannerText);
    banners_[unit] = Ref<GameObject>(root);
  }
  void showBanner(const std::string& unit) override {
    auto it = banners_.find(unit);
    if (it != banners_.end() && it->second) it->second->setActive(true);
  }
  void destroyBanner(const std::string& unit) override {
    auto it = banners_.find(unit);
    if (it == banners_.end()) return;
    if (it->second) engine_.scene().destroy(it->second.get());
    banners_.erase(it);
  }

  void tick(float dt) override {
    for (auto it = loads_.begin(); it != loads_.end();) {
      // A load time of 0 still waits for the next tick, so a result is not posted from inside the
      // load call.
      it->left -= dt;
      if (it->left > 0) {
        ++it;
        continue;
      }
      // Copied because erase destroys the entry, and the posts below still need its unit and
      // outcome.
      const Load done = *it;
      it = loads_.erase(it);
      if (done.rewarded) {
        done.fail ? ads().postRewardedLoadFailed(done.unit, AdError::kNoFill) : ads().postRewardedLoaded(done.unit);
      } else {
        done.fail ? ads().postInterstitialLoadFailed(done.unit, AdError::kNoFill) : ads().postInterstitialLoaded(done.unit);
      }
    }
    if (show_) advance(dt);
  }

 private:
  struct Load {
    bool rewarded;
    std::string unit;
    float left;
    bool fail;
  };
  // paid limits the reward to one per card, and closing makes a second close of the same card do
  // nothing.
  struct Showing {
    bool rewarded;
    std::string unit;
    Ref<GameObject> root;
    float elapsed = 0;
    bool paid = false;
    bool closing = false;
  };

  // Decides at once whether the load will fail, though the result is posted only when its time is
  // up. With failLoads_ at 2, the first two loads of each kind fail and the third succeeds; a
  // negative value fails them all. A repeated request for a waiting unit returns early and does
  // not use up a failure.
  void queueLoad(bool rewarded, const std::string& unit) {
    for (const Load& l : loads_) {
      if (l.rewarded == rewarded && l.unit == unit) return;  // one load at a time per unit
    }
    int& failed = failedLoads_[rewarded ? 1 : 0];
    const bool fail = failLoads_ < 0 || failed < failLoads_;
    if (fail) ++failed;
    loads_.push_back(Load{rewarded, unit, config_.loadSeconds, fail});
  }

  // Returns null when the prefab cannot be loaded, so each caller has to handle that.
  GameObject* spawn(const char* prefab) {
    std::string error;
    Asset<Prefab> asset = AssetKind<Prefab>::load(prefab, error);
    if (!asset) {
      log::error(std::string("ads: house adverts: no ") + prefab + " prefab (" + error + ")");
      return nullptr;
    }
    GameObject* root = instantiate(asset);
    if (root) engine_.scene().keepAcrossLoads(root);  // an advert outlives a scene change under it
    return root;
  }

  void show(bool rewarded, const std::string& unit) {
    GameObject* root = spawn("HouseAdvert");
    // show_ is left alone on failure, so no hidden event follows the failed display.
    if (!root) {
      rewarded ? ads().postRewardedDisplayFailed(unit, AdError::kNoFill)
               : ads().postInterstitialDisplayFailed(unit, AdError::kNoFill);
      return;
    }
    // Only interstitials move the counter: three cards come up as 0, 1, 2, 0. A rewarded show
    // between them does not disturb the order.
    const Card& card = rewarded ? config_.rewarded : config_.cards[nextCard_++ % config_.cards.size()];
    if (auto* panel = part<Image>(root, "Card")) panel->color = card.colour;
    if (auto* title = part<Text>(root, "Card/Title")) title->SetText(card.title);
    if (auto* text = part<Text>(root, "Card/Text")) text->SetText(card.text);
    if (auto* picture = part<Image>(root, "Card/Picture")) {
      std::string error;
      Asset<Sprite> sprite = AssetKind<Sprite>::load(card.picture, error);
      picture->color = card.pictureColour;
      // On a failed load the picture keeps the sprite its prefab came with, tinted with the card's
      // colour.
      if (sprite) picture->sprite = sprite;
      else log::warn("ads: house adverts: picture " + card.picture + ": " + error);
    }
    if (auto* close = part<Button>(root, "Card/Close")) {
      // The card goes at the end of the frame: a click in between must not reach a provider
      // that has been replaced.
      close->clicked.add([this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.expired()) closeCard();
      });
    }
    // Must be set before advance(), which dereferences show_.
    show_ = Showing{rewarded, unit, Ref<GameObject>(root)};
    if (rewarded) ads().postRewardedDisplayed(unit);
    // Sets the countdown text and hides the close control straight away, instead of leaving the
    // prefab's own state up until the next tick. A zero reward time pays here.
    advance(0);
  }

  // Rounds up, so 2.1 seconds reads "3" and 0.2 reads "1"; "0" appears only when no time is left.
  static std::string count(float left) { return std::to_string(int(std::ceil(std::max(left, 0.0f)))); }

  // Needs show_ to be filled. The steps run in order: a lost card, the reward, the time limit,
  // then the display.
  void advance(float dt) {
    Showing& s = *show_;
    if (!s.root) {  // taken away by someone else: the advert is over
      finish();
      return;
    }
    s.elapsed += dt;
    // Comes before the time limit, so a card whose rewardSeconds equals maxSeconds still pays on
    // the tick that closes it.
    if (s.rewarded && !s.paid && s.elapsed >= config_.rewardSeconds) {
      s.paid = true;
      ads().postRewardedReward(s.unit, "gold", 1);
    }
    if (s.elapsed >= config_.maxSeconds) {
      closeCard();
      // closeCard() has reset show_, so s refers to nothing from here on.
      return;
    }
    // Applies to rewarded cards too: with the default times the control appears at 3 seconds and
    // the reward comes at 5, so a close at 4 posts no reward.
    const bool closable = s.elapsed >= config_.closeDelay;
    if (GameObject* close = s.root->findChild("Card/Close")) close->setActive(closable);
    // Stays empty for an interstitial that can be closed, which clears the countdown text.
    std::string line;
    if (s.rewarded) {
      line = s.paid ? "Reward earned! Close the advert to collect it."
                    : "Reward in " + count(config_.rewardSeconds - s.elapsed);
    } else if (!closable) {
      line = "You can close this in " + count(config_.closeDelay - s.elapsed);
    }
    if (auto* text = part<Text>(s.root.get(), "Card/Countdown")) text->SetText(line);
  }

  // Reached from the close control and from the time limit; whichever comes second finds nothing
  // to do.
  void closeCard() {
    if (!show_ || show_->closing) return;
    show_->closing = true;
    if (show_->root) engine_.scene().destroy(show_->root.get());
    finish();
  }

  void finish() {
    // Copied and reset before posting, so showing() is already false when the hidden event goes
    // out and the unit name is still at hand.
    const Showing s = *show_;
    show_.reset();
    s.rewarded ? ads().postRewardedHidden(s.unit) : ads().postInterstitialHidden(s.unit);
  }

  Engine& engine_;
  HouseConfig config_;
  int failLoads_;
  // Failures dealt out so far: index 0 for interstitials, 1 for rewarded.
  int failedLoads_[2] = {0, 0};
  std::vector<Load> loads_;
  std::optional<Showing> show_;
  size_t nextCard_ = 0;
  std::map<std::string, Ref<GameObject>> banners_;
  // Only its lifetime matters: the click handler holds a weak_ptr to it, which expires with this
  // provider.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Initialising this constant is what registers the provider; the value itself is not read.
[[maybe_unused]] const bool kRegistered = Ads::registerProvider("house", [](Engine& engine, const AdsProviderOptions& options) {
  return std::make_unique<HouseAds>(engine, options);
});

}  // namespace
}  // namespace eng
