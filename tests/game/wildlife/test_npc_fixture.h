#pragma once
// The wildlife fixtures: a content folder made of the project's layers, the fixture scenes and
// the animals' controller (data/f2_*.json), loaded into a simulation at a fixed step and seed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Simulation.h"
#include "game/core/StaticData.h"
#include "game/player/PlayerController.h"
#include "game/ui/InGamePopup.h"
#include "game/wildlife/MonoPull.h"
#include "game/wildlife/NPCBehaviour.h"
#include "tests/support/TestKinds.h"

namespace f2 {

inline const std::filesystem::path kData = std::filesystem::path(TIDEMAW_TEST_DATA_DIR) / "../game/wildlife/data";

class World {
 public:
  explicit World(const std::string& scene, uint64_t seed = 7) {
    namespace fs = std::filesystem;
    const fs::path content = dir_.path() / "content";
    fs::create_directories(content / "scenes");
    fs::create_directories(content / "animators");
    fs::copy_file(fs::path(TIDEMAW_CONTENT_DIR) / "layers.json", content / "layers.json");
    fs::copy_file(kData / "f2_animal.json", content / "animators" / "f2_animal.json");
    fs::copy_file(kData / (scene + ".json"), content / "scenes" / (scene + ".json"));
    StaticData::ResetRunState();
    eng::SimulationOptions o;
    o.content = content;
    o.dataDir = dir_.path() / "data";
    o.seed = seed;
    sim_ = std::make_unique<eng::Simulation>(o);
    std::string error;
    loaded_ = sim_->load(scene, &error);
    EXPECT_TRUE(loaded_) << error;
  }

  eng::Simulation& sim() { return *sim_; }
  bool loaded() const { return loaded_; }
  eng::GameObject* find(const std::string& path) { return sim_->find(path); }
  template <class T>
  T* get(const std::string& path) {
    return sim_->component<T>(path);
  }
  PlayerController* player() { return PlayerController::Instance(); }
  MonoPull* pool() { return MonoPull::Instance.get(); }
  void step(int frames = 1) { sim_->step(frames); }
  void seconds(double s) { sim_->stepSeconds(s); }

  // The popups handed out right now, in pool order.
  std::vector<InGamePopup*> popupsOut() {
    std::vector<InGamePopup*> out;
    if (!pool() || !pool()->Has("Popup")) return out;
    for (auto& node : pool()->hash.find("Popup")->second) {
      if (node.active && node.obj) out.push_back(node.obj->getComponent<InGamePopup>());
    }
    return out;
  }

 private:
  test::TempDir dir_;  // first: it outlives the simulation that uses it
  std::unique_ptr<eng::Simulation> sim_;
  bool loaded_ = false;
};

// Horizontal distance: animals and the player stand on the same flat ground.
inline float Flat(eng::vec3 a, eng::vec3 b) { return glm::length(eng::vec2(a.x - b.x, a.z - b.z)); }

}  // namespace f2
