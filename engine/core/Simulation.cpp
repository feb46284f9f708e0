/*
 * Runs one engine without a window: the constructor settles the data folder before building the
 * engine on it, and stepping feeds that engine the same frame time over and over.
 */
#include "engine/core/Simulation.h"

#include <cstdlib>
#include <system_error>

#include <nlohmann/json.hpp>

namespace eng {

Simulation::Simulation(SimulationOptions options) : dataDir_(options.dataDir), dt_(options.dt) {
  if (dataDir_.empty()) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tidemaw-sim-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary data folder");
    dataDir_ = tmpl;
    ownsDataDir_ = true;
  }
  engine_ = std::make_unique<Engine>(EngineOptions{options.content, dataDir_, options.seed, options.logToFile});
}

Simulation::~Simulation() {
  // The engine goes first because it was built on the folder that is removed next.
  engine_.reset();
  if (ownsDataDir_) {
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }
}

Json Simulation::dump() { return dumpState(*engine_); }

bool Simulation::load(std::string_view sceneName, std::string* error) { return engine_->loadScene(sceneName, error); }

void Simulation::step(int frames) {
  for (int i = 0; i < frames; ++i) engine_->frame(dt_);
}

void Simulation::stepSeconds(double seconds) {
  // The tiny slack keeps rounding in the summed frame times from costing one extra frame.
  const double end = Time::unscaledTime() + seconds - 1e-9;
  while (Time::unscaledTime() < end) engine_->frame(dt_);
}

}  // namespace eng
