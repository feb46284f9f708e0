#pragma once
// The herd fixture (data/herd.json with the wild and baby crocodile prefabs), in a content
// folder of its own that borrows the game's layers, crocodile models and animators. A run is
// one application start: progress lives in a data folder that outlives it, so a test can quit
// and start again. Fixed step of 1/50 s, seed 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Simulation.h"
#include "engine/platform/Prefs.h"
#include "game/core/StaticData.h"
#include "game/herd/Ally.h"
#include "game/herd/AllyController.h"
#include "game/player/PlayerController.h"
#include "tests/support/TestKinds.h"

namespace herdtest {

inline std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class HerdScene : public ::testing::Test {
 protected:
  static constexpr float kDt = 0.02f;

  void SetUp() override {
    const std::filesystem::path data = std::filesystem::path(TIDEMAW_CONTENT_DIR) / ".." / "tests" / "game" / "herd" / "data";
    const std::filesystem::path game = TIDEMAW_CONTENT_DIR;
    content.write("scenes/herd.json", Read(data / "herd.json"));
    content.write("scenes/older.json", Read(data / "older.json"));
    content.write("prefabs/Wild.json", Read(data / "Wild.json"));
    content.write("prefabs/Baby.json", Read(data / "Baby.json"));
    content.write("layers.json", Read(game / "layers.json"));
    for (const char* m : {"crocodile", "crocodile_wild", "crocodile_baby"}) content.write(std::string("models/") + m + ".json", Read(game / "models" / (std::string(m) + ".json")));
    for (const char* a : {"CrocodileWild", "CrocodileBaby"}) content.write(std::string("animators/") + a + ".json", Read(game / "animators" / (std::string(a) + ".json")));
  }
  void TearDown() override {
    sim.reset();
    StaticData::ResetRunState();
  }

  // Starts the application afresh; `before` writes the store before the scene loads.
  void Start(const std::function<void(eng::Prefs&)>& before = {}, const std::string& scene = "herd") {
    sim.reset();
    StaticData::ResetRunState();
    eng::SimulationOptions o;
    o.content = content.path();
    o.dataDir = saves.path();
    o.dt = kDt;
    sim = std::make_unique<eng::Simulation>(o);
    eng::prefs().setInt("GoldCurrent", 0);  // stored progress, not a first start
    if (before) before(eng::prefs());
    eng::prefs().save();
    std::string error;
    ASSERT_TRUE(sim->load(scene, &error)) << error;
    player = sim->component<PlayerController>("Player");
    registry = sim->component<AllyController>("Herd");
  }

  Ally* candidate(int i) const { return sim->component<Ally>("Allies/C" + std::to_string(i)); }
  void enter(eng::Component* c) { player->Interractable_Enter(dynamic_cast<IInterractable*>(c)); }
  void leave(eng::Component* c) { player->Interractable_Exit(dynamic_cast<IInterractable*>(c)); }
  bool allyButton() const { return sim->find("Canvas/Ally")->activeInHierarchy(); }
  std::string message() const;
  void seconds(double s) { sim->stepSeconds(s); }

  test::LogCapture logs;
  test::TempDir content, saves;
  std::unique_ptr<eng::Simulation> sim;
  PlayerController* player = nullptr;
  AllyController* registry = nullptr;
};

}  // namespace herdtest
