/*
 * Owns the physics world and drives it from the engine's callbacks. fixedStep() advances it, then
 * afterFixedStep() delivers the contacts before it takes the moves. sceneLoaded() resets the world
 * and sets its gravity, while the terrain cache and the step count carry on from scene to scene.
 * The constructor also installs the terrain loader, which reads through this module's cache.
 */
#include "engine/physics/PhysicsModule.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

TIDEMAW_MODULE(PhysicsModule, 100);

namespace {
PhysicsModule* g_current = nullptr;
constexpr vec3 kDefaultGravity{0, -9.81f, 0};
}  // namespace

PhysicsModule* PhysicsModule::current() { return g_current; }

PhysicsModule::PhysicsModule(Engine& engine) : engine_(engine), world_(std::make_unique<detail::World>(engine.layers())) {
  g_current = this;
  AssetKind<TerrainData>::name = "terrain";
  AssetKind<TerrainData>::loader = [this](std::string_view name, std::string& error) { return loadTerrain(name, error); };
}

PhysicsModule::~PhysicsModule() {
  // The loader captures this module, so it is cleared before the members it uses are gone.
  AssetKind<TerrainData>::loader = nullptr;
  world_.reset();
  // A module built later has taken the pointer over; it is then left as it is.
  if (g_current == this) g_current = nullptr;
}

// Only a successful load is cached: a name that failed is looked for on disk again at the next
// request.
std::shared_ptr<const TerrainData> PhysicsModule::loadTerrain(std::string_view name, std::string& error) {
  if (auto it = terrains_.find(name); it != terrains_.end()) return it->second;
  if (!isSafeAssetName(name)) {
    error = "bad terrain name \"" + std::string(name) + "\"";
    return nullptr;
  }
  const auto file = engine_.contentDir() / "terrain" / (std::string(name) + ".json");
  if (!std::filesystem::exists(file)) {
    error = "no terrain \"" + std::string(name) + "\" (" + file.string() + ")";
    return nullptr;
  }
  auto t = TerrainData::load(file, error);
  if (t) terrains_.emplace(std::string(name), t);
  return t;
}

void PhysicsModule::fixedStep() {
  // The scene's fixed callbacks follow with the same count: a body on a reduced rate is
  // stepped just after its object's behaviour ran.
  world_->step(Time::deltaTime(), uint64_t(steps_));
  ++steps_;
}

void PhysicsModule::afterFixedStep() {
  world_->deliver();
  world_->takeMoves();
}

// A new scene gets a fresh world, so a scene runs the same whatever ran before it.
void PhysicsModule::sceneLoaded(const Json& settings) {
  world_->reset();
  vec3 gravity = kDefaultGravity;
  if (settings.is_object() && settings.contains("physics")) {
    const Json& p = settings["physics"];
    // An unknown key is only logged and leaves this true. A wrong shape, such as a gravity of [0,
    // -5] with two numbers, makes it false, and the default stays whole.
    bool ok = p.is_object();
    if (ok) {
      for (const auto& [key, value] : p.items()) {
        if (key != "gravity") log::error("scene settings: physics." + key + " is unknown; ignored");
      }
    }
    if (ok && p.contains("gravity")) {
      const Json& g = p["gravity"];
      ok = g.is_array() && g.size() == 3 && g[0].is_number() && g[1].is_number() && g[2].is_number();
      if (ok) gravity = vec3(g[0].get<float>(), g[1].get<float>(), g[2].get<float>());
    }
    if (!ok) log::error("scene settings: physics is {\"gravity\": [x, y, z]}; using the default gravity");
  }
  // Set on every load, so a scene without physics settings does not keep the previous scene's
  // gravity.
  world_->setGravity(gravity);
}

PhysicsModule::Stats PhysicsModule::stats() const {
  Stats s;
  s.bodies = world_->bodyCount();
  s.awake = world_->awakeCount();
  s.simplified = world_->simplifiedCount();
  s.colliders = world_->colliderCount(false);
  s.triggers = world_->colliderCount(true);
  s.overlaps = world_->overlapCount();
  s.touching = world_->touchingCount();
  s.steps = steps_;
  return s;
}

}  // namespace eng
