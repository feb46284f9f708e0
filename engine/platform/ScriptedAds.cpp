/*
 * Plays back prepared answers to advert requests. The factory registered at the end parses a JSON
 * script into a queue of load answers and a queue of step lists for each advert kind. A load or
 * show request is recorded first, then takes the front entry of its queue and turns it into post
 * calls on ads(). Once a queue runs dry the request gets a successful answer, so an empty script
 * gives a provider on which everything works.
 */
#include "engine/platform/ScriptedAds.h"

#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace eng {
namespace {

const std::map<std::string, AdLoadAnswer, std::less<>> kLoads = {
    {"loaded", AdLoadAnswer::loaded}, {"failed", AdLoadAnswer::failed}, {"never", AdLoadAnswer::never}};
const std::map<std::string, AdShowStep, std::less<>> kSteps = {{"displayed", AdShowStep::displayed},
                                                               {"reward", AdShowStep::reward},
                                                               {"hidden", AdShowStep::hidden},
                                                               {"failed", AdShowStep::failed}};

// An absent kind is valid and leaves its queues empty. Each failing return uses the comma
// operator: it sets the error, then yields false. Entries read before a failure stay in `kind`, so
// the caller has to discard the whole object.
bool readKind(const nlohmann::json& j, const char* name, ScriptedAds::Kind& kind, std::string& error) {
  if (!j.contains(name)) return true;
  const auto& k = j[name];
  if (!k.is_object()) return error = std::string(name) + " is not an object", false;
  // Keys and list types are checked first, so the two loops below can rely on value() giving an
  // array, empty when the key is missing.
  for (const auto& [key, value] : k.items()) {
    if (key != "loads" && key != "shows") return error = std::string(name) + "." + key + " is not loads or shows", false;
    if (!value.is_array()) return error = std::string(name) + "." + key + " is not a list", false;
  }
  for (const auto& l : k.value("loads", nlohmann::json::array())) {
    // A non-string goes straight to end(), because get<std::string>() would throw on it. The
    // number 3 in the rewarded loads is reported as "rewarded.loads: 3 is not loaded, failed or
    // never".
    auto it = l.is_string() ? kLoads.find(l.get<std::string>()) : kLoads.end();
    if (it == kLoads.end()) return error = std::string(name) + ".loads: " + l.dump() + " is not loaded, failed or never", false;
    kind.loads.push_back(it->second);
  }
  for (const auto& s : k.value("shows", nlohmann::json::array())) {
    if (!s.is_array()) return error = std::string(name) + ".shows: " + s.dump() + " is not a list of steps", false;
    std::vector<AdShowStep> steps;
    for (const auto& step : s) {
      auto it = step.is_string() ? kSteps.find(step.get<std::string>()) : kSteps.end();
      if (it == kSteps.end()) {
        return error = std::string(name) + ".shows: " + step.dump() + " is not displayed, reward, hidden or failed", false;
      }
      steps.push_back(it->second);
    }
    kind.shows.push_back(std::move(steps));
  }
  return true;
}

// Each entry answers one request. With loads ["failed"], the first load fails and the second gets
// the fallback. An empty step list still counts as an entry: shows [[]] leaves one show
// unanswered, and only the next one uses the fallback.
template <class T>
T next(std::deque<T>& q, T fallback) {
  if (q.empty()) return fallback;
  T v = std::move(q.front());
  q.pop_front();
  return v;
}

}  // namespace

std::unique_ptr<ScriptedAds> ScriptedAds::fromJson(std::string_view text, std::string& error) {
  // The flags turn exceptions off, so bad syntax gives a discarded value to test for, and let the
  // script contain comments.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false, true);
  if (j.is_discarded() || !j.is_object()) {
    error = "an advert script is a JSON object";
    return nullptr;
  }
  auto s = std::make_unique<ScriptedAds>();
  // Unknown keys are refused because a misspelt one would otherwise be ignored and its adverts
  // would quietly succeed.
  for (const auto& [key, value] : j.items()) {
    if (key != "initialise" && key != "interstitial" && key != "rewarded") {
      error = "unknown key \"" + key + "\" (initialise, interstitial, rewarded)";
      return nullptr;
    }
  }
  if (j.contains("initialise")) {
    if (!j["initialise"].is_boolean()) return error = "initialise is true or false", nullptr;
    s->initialises = j["initialise"].get<bool>();
  }
  // The || stops at the first bad kind, so `error` keeps that message; returning null drops the
  // half-filled object.
  if (!readKind(j, "interstitial", s->interstitial, error) || !readKind(j, "rewarded", s->rewarded, error)) return nullptr;
  return s;
}

void ScriptedAds::initialise(const std::string& k) {
  key = k;
  if (initialises) ads().postInitialised();
}

void ScriptedAds::loadInterstitial(const std::string& unit) {
  interstitial.loadRequests.push_back(unit);
  switch (next(interstitial.loads, AdLoadAnswer::loaded)) {
    case AdLoadAnswer::loaded: return ads().postInterstitialLoaded(unit);
    case AdLoadAnswer::failed: return ads().postInterstitialLoadFailed(unit, AdError::kNoFill);
    case AdLoadAnswer::never: return;
  }
}

void ScriptedAds::showInterstitial(const std::string& unit) {
  interstitial.showRequests.push_back(unit);
  // The returned list is a temporary that the range-for keeps alive until the loop ends. An empty
  // list posts nothing.
  for (AdShowStep step : next(interstitial.shows, std::vector<AdShowStep>{AdShowStep::hidden})) {
    switch (step) {
      case AdShowStep::displayed: break;  // full-screen adverts report no display
      // The parser accepts the same steps for both kinds, so a reward may be listed here; it has
      // no effect.
      case AdShowStep::reward: break;
      case AdShowStep::hidden: ads().postInterstitialHidden(unit); break;
      case AdShowStep::failed: ads().postInterstitialDisplayFailed(unit, AdError::kNoFill); break;
    }
  }
}

void ScriptedAds::loadRewarded(const std::string& unit) {
  rewarded.loadRequests.push_back(unit);
  switch (next(rewarded.loads, AdLoadAnswer::loaded)) {
    case AdLoadAnswer::loaded: return ads().postRewardedLoaded(unit);
    case AdLoadAnswer::failed: return ads().postRewardedLoadFailed(unit, AdError::kNoFill);
    case AdLoadAnswer::never: return;
  }
}

void ScriptedAds::showRewarded(const std::string& unit) {
  rewarded.showRequests.push_back(unit);
  const std::vector<AdShowStep> whole{AdShowStep::displayed, AdShowStep::reward, AdShowStep::hidden};
  for (AdShowStep step : next(rewarded.shows, whole)) {
    switch (step) {
      case AdShowStep::displayed: ads().postRewardedDisplayed(unit); break;
      case AdShowStep::reward: ads().postRewardedReward(unit, "gold", rewardAmount); break;
      case AdShowStep::hidden: ads().postRewardedHidden(unit); break;
      case AdShowStep::failed: ads().postRewardedDisplayFailed(unit, AdError::kNoFill); break;
    }
  }
}

void ScriptedAds::createBanner(const std::string& unit, AdBannerPosition position) {
  banners.push_back("create " + unit + " at " + std::to_string(int(position)));
}

namespace {
// Initialising this constant performs the registration, and nothing reads it afterwards. The
// factory never returns null: a script that fails to parse is logged and replaced by an empty
// provider.
[[maybe_unused]] const bool kRegistered = Ads::registerProvider("scripted", [](Engine&, const AdsProviderOptions& o) {
  if (o.script.empty()) return std::make_unique<ScriptedAds>();
  std::string error;
  auto s = ScriptedAds::fromJson(o.script, error);
  if (!s) {
    log::error("ads: bad advert script (" + error + "); every request succeeds instead");
    return std::make_unique<ScriptedAds>();
  }
  return s;
});
}  // namespace

}  // namespace eng
