#pragma once
// One fixture scene (a test folder's data/NAME.json) in a content folder of its own, run
// headless at a fixed step of 1/8 s (exact in binary, so waits and sums land on frame
// boundaries), with its log lines captured.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Simulation.h"
#include "tests/support/TestKinds.h"

namespace f1 {

inline constexpr float kDt = 0.125f;

struct SceneRun {
  test::LogCapture logs;  // faulty fixtures on purpose: keep their lines off the terminal
  test::TempDir content;
  std::unique_ptr<eng::Simulation> sim;
  std::string error;
  bool ok = false;

  // `extra`: further files of data/ and where they go in the content folder
  // ({"f1_relay_controller.json", "animators/f1_relay.json"}).
  SceneRun(const std::filesystem::path& data, const std::string& scene,
           const std::vector<std::pair<std::string, std::string>>& extra = {}, float dt = kDt) {
    content.write("scenes/" + scene + ".json", read(data / (scene + ".json")));
    for (const auto& [from, to] : extra) content.write(to, read(data / from));
    eng::SimulationOptions o;
    o.content = content.path();
    o.dt = dt;
    sim = std::make_unique<eng::Simulation>(o);
    ok = sim->load(scene, &error);
    logs.clear();  // start-up notes (a fresh prefs store): tests look at their own lines
  }
  static std::string read(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  eng::GameObject* find(const std::string& path) const {
    eng::GameObject* go = sim->find(path);
    EXPECT_NE(go, nullptr) << path;
    return go;
  }
  template <class T>
  T* get(const std::string& path) const {
    T* c = sim->component<T>(path);
    EXPECT_NE(c, nullptr) << path;
    return c;
  }
  void step(int frames = 1) { sim->step(frames); }
};

}  // namespace f1
