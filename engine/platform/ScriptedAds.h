#pragma once
// An advert provider for tests: a script says, request by request, how each load and each
// show is answered. A load: loaded, failed or never answered. A show: the events it raises in
// order (displayed, reward, hidden, failed), none at all for a show that is never answered.
// Past the end of a list: loads succeed, an interstitial is dismissed, a rewarded advert is
// displayed, rewards and is dismissed. Answers come in the frame after the request.
//
// As JSON (tidemaw --ads scripted --ads-script FILE):
//   {"initialise": true,
//    "interstitial": {"loads": ["failed", "loaded"], "shows": [["hidden"], []]},
//    "rewarded": {"loads": ["loaded"], "shows": [["displayed", "hidden"]]}}
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/Ads.h"

namespace eng {

enum class AdLoadAnswer { loaded, failed, never };
enum class AdShowStep { displayed, reward, hidden, failed };

class ScriptedAds : public AdsProvider {
 public:
  struct Kind {
    std::deque<AdLoadAnswer> loads;
    std::deque<std::vector<AdShowStep>> shows;
    // What was asked, by unit, in order.
    std::vector<std::string> loadRequests, showRequests;
  };

  bool initialises = true;  // false: the SDK never reports that it started
  Kind interstitial, rewarded;
  int rewardAmount = 1;

  // Null with `error` set for a script that is not of the form above.
  static std::unique_ptr<ScriptedAds> fromJson(std::string_view text, std::string& error);

  const char* name() const override { return "scripted"; }
  void initialise(const std::string& key) override;
  void loadInterstitial(const std::string& unit) override;
  void showInterstitial(const std::string& unit) override;
  void loadRewarded(const std::string& unit) override;
  void showRewarded(const std::string& unit) override;
  void createBanner(const std::string& unit, AdBannerPosition position) override;
  void showBanner(const std::string& unit) override { banners.push_back("show " + unit); }
  void destroyBanner(const std::string& unit) override { banners.push_back("destroy " + unit); }

  std::string key;                   // as given to initialise
  std::vector<std::string> banners;  // "create UNIT at N", "show UNIT", "destroy UNIT"
};

}  // namespace eng
