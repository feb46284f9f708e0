#pragma once
// The one loop every headless run and test uses: load a real scene, step frames at a fixed
// time step, query objects by path, dump the state.
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/Dump.h"
#include "engine/core/Engine.h"

namespace eng {

struct SimulationOptions {
  std::filesystem::path content;
  std::filesystem::path dataDir;  // empty: a fresh temporary folder, removed afterwards
  uint64_t seed = 1;
  float dt = 0.02f;
  bool logToFile = false;
};

class Simulation {
 public:
  explicit Simulation(SimulationOptions options);
  ~Simulation();

  Engine& engine() { return *engine_; }
  Scene& scene() { return engine_->scene(); }
  const std::filesystem::path& dataDir() const { return dataDir_; }

  bool load(std::string_view sceneName, std::string* error = nullptr);
  void step(int frames = 1);
  // Steps whole frames until at least this much frame time has passed.
  void stepSeconds(double seconds);

  GameObject* find(std::string_view path) const { return engine_->scene().findByPath(path); }
  template <class T>
  T* component(std::string_view path) const {
    GameObject* go = find(path);
    return go ? go->getComponent<T>() : nullptr;
  }
  Json dump();

 private:
  std::filesystem::path dataDir_;
  bool ownsDataDir_ = false;
  float dt_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace eng
