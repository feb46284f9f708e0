#pragma once
// The physics module: one Bullet world per scene, stepped at each fixed step. Components
// register themselves from onEnable / onDisable; contacts are gathered in fixedStep and
// delivered to components in afterFixedStep.
#include <map>
#include <memory>
#include <string>

#include "engine/core/Module.h"
#include "engine/physics/TerrainData.h"

namespace eng {

class Engine;
namespace detail {
class World;
}

class PhysicsModule : public Module {
 public:
  explicit PhysicsModule(Engine& engine);
  ~PhysicsModule() override;

  // The live engine's physics module; null when there is none.
  static PhysicsModule* current();

  void fixedStep() override;
  void afterFixedStep() override;
  void sceneLoaded(const Json& settings) override;

  detail::World& world() { return *world_; }

  // Counts for benchmarks and tests.
  struct Stats {
    int bodies = 0, awake = 0, simplified = 0, colliders = 0, triggers = 0, overlaps = 0, touching = 0;
    int64_t steps = 0;
  };
  Stats stats() const;

 private:
  std::shared_ptr<const TerrainData> loadTerrain(std::string_view name, std::string& error);

  Engine& engine_;
  std::unique_ptr<detail::World> world_;
  std::map<std::string, std::shared_ptr<const TerrainData>, std::less<>> terrains_;
  int64_t steps_ = 0;
};

}  // namespace eng
