#pragma once
// A small scene with the real advert manager prefab (and whatever a test adds), run headless
// at 1/8 s frames with the scripted advert provider, so each request is answered as the test
// says. The content folder is a fresh one holding the test's scenes beside links to the real
// prefabs, sprites and adverts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/AudioModule.h"
#include "engine/core/Engine.h"
#include "engine/core/Simulation.h"
#include "engine/core/Time.h"
#include "engine/platform/Ads.h"
#include "engine/platform/ScriptedAds.h"
#include "game/ads/VHAdsManager.h"
#include "game/core/StaticData.h"
#include "tests/support/TestKinds.h"

namespace adstest {

inline constexpr float kDt = 0.125f;

// An event system and the manager; `extra` objects follow (JSON, each ending in a comma).
inline std::string scene(const std::string& extra = "") {
  return R"({"objects": [)" + extra + R"(
    {"name": "Events", "components": [{"type": "EventSystem"}]},
    {"prefab": "AdsManager"}
  ]})";
}

struct AdsRun {
  test::LogCapture logs;
  test::TempDir content;
  std::unique_ptr<eng::Simulation> sim;
  eng::ScriptedAds* sdk = nullptr;
  std::string error;
  bool ok = false;

  // `development`: the fake advert screen stands in for adverts. `provider`: null for scripted.
  explicit AdsRun(const std::string& sceneJson = scene(), bool development = false,
                  std::unique_ptr<eng::AdsProvider> provider = nullptr) {
    StaticData::ResetRunState();
    namespace fs = std::filesystem;
    for (const char* dir : {"prefabs", "sprites", "ads", "sound"}) {
      fs::create_directory_symlink(fs::path(TIDEMAW_CONTENT_DIR) / dir, content.path() / dir);
    }
    fs::create_symlink(fs::path(TIDEMAW_CONTENT_DIR) / "links.json", content.path() / "links.json");
    content.write("scenes/ads.json", sceneJson);
    content.write("scenes/ads2.json", sceneJson);
    eng::SimulationOptions o;
    o.content = content.path();
    o.dt = kDt;
    sim = std::make_unique<eng::Simulation>(o);
    sim->engine().app().setDevelopmentBuild(development);
    if (provider) {
      eng::ads().useProvider(std::move(provider));
    } else {
      auto s = std::make_unique<eng::ScriptedAds>();
      sdk = s.get();
      eng::ads().useProvider(std::move(s));
    }
    ok = sim->load("ads", &error);
  }
  ~AdsRun() {
    sim.reset();
    eng::Time::setTimeScale(1);
    StaticData::ResetRunState();
  }

  VHAdsManager* manager() const { return VHAdsManager::Instance.get(); }
  float volume() const { return sim->engine().module<eng::AudioModule>()->listenerVolume(); }
  void step(int frames = 1) { sim->step(frames); }
  // Whole frames until this much real time has passed.
  void wait(double seconds) { sim->step(int(seconds / kDt + 0.5)); }
};

}  // namespace adstest
