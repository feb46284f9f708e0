// The shipped play scene with a crowd: N wild animals from the scene's own pool and prefabs
// (models, animators, dynamic bodies, health bars, popups) kept out around the player by the
// scene's spawner, each frame at 60 Hz (0.83 physics steps a frame on average): logic,
// physics, animation, routines and the world-space UI, everything but drawing.
//
// The crowd is spread at one density for every N (about 11 m² an animal, the whole savanna at
// 10,000), so a larger N is more animals, not more crowded ones. The animals bite for 0 and
// the player never gets hungry or thirsty: a long run must not end in the lose screen's pause.
// Global operator new is counted: `allocs_per_frame` is reported beside the time, and
// `simplified` tells how many bodies were far from the player, out of the Bullet world, and
// `slowed` how many animals were far from the camera and out of its view (FarUpdate).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "AllocCounter.h"
#include "engine/core/FarUpdate.h"
#include "engine/core/Log.h"
#include "engine/core/Simulation.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/Prefs.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/NPCBehaviour.h"

namespace {

struct Crowd {
  std::unique_ptr<eng::Simulation> sim;
  BotController* spawner = nullptr;
  PlayerController* player = nullptr;
  std::string error;

  explicit Crowd(int count) {
    eng::log::setStderrLevel(eng::LogLevel::Error);
    StaticData::ResetRunState();
    eng::SimulationOptions o;
    o.content = TIDEMAW_CONTENT_DIR;
    o.seed = 1;
    o.dt = 1.0f / 60;
    sim = std::make_unique<eng::Simulation>(o);
    // A saved game past the tutorial: the scene starts playing at once.
    eng::Prefs& p = eng::prefs();
    for (const char* key : {"GoldCurrent", "GoldTotal", "ChildCount", "AllyCount"}) p.setInt(key, 0);
    for (const char* key : {"PlayerLevel", "HigestLevel", "HealthLevel", "EnergyLevel", "HungerLevel", "WaterLevel"})
      p.setInt(key, 1);
    p.setInt("TutorialCompleted", 1);
    p.setInt("RateUsChoice", 3);
    p.save();
    StaticData::TutorialCompleted = true;
    if (!sim->load(MainConroller::kPlayScene, &error)) return;
    spawner = sim->component<BotController>("Spawner");
    player = sim->component<PlayerController>("Player");
    if (!spawner || !player) {
      error = "the play scene has no Spawner or Player";
      return;
    }
    player->hunger_consume_time = 1e9f;
    player->water_consume_time = 1e9f;
    spawner->OnSpawn.add([](NPCBehaviour* n) { n->damage = 0; });
    sim->step(1);
    // One density for every count: 10,000 fill a 190 m circle, most of the 400 m savanna.
    spawner->max_spawn_radius = std::max(60.f, 190.f * std::sqrt(count / 10000.f));
    spawner->destroy_radius_sqr = 1e9f;  // all stay out, far or near
    spawner->max_objects = count;
    for (int i = 0; i < count * 2 && static_cast<int>(spawner->objects_spawned.size()) < count; ++i) spawner->Spawn();
    if (static_cast<int>(spawner->objects_spawned.size()) != count) {
      error = "the crowd did not fill: " + std::to_string(spawner->objects_spawned.size());
      return;
    }
    sim->step(300);  // five seconds: landed, timers, pools and lists at their steady sizes
    if (eng::Time::timeScale() != 1) error = "the game paused (the player died?)";
  }
  ~Crowd() {
    sim.reset();
    StaticData::ResetRunState();
  }

  int Out() const { return static_cast<int>(spawner->objects_spawned.size()); }
  int Slowed() const {  // far and out of view: on their FarUpdate's reduced rate
    int n = 0;
    for (NPCBehaviour* a : spawner->GetSpawnedObjects()) {
      const eng::FarUpdate* f = a ? a->gameObject()->getComponent<eng::FarUpdate>() : nullptr;
      n += f && f->reduced();
    }
    return n;
  }
  int Aroused() const {
    int n = 0;
    for (NPCBehaviour* a : spawner->GetSpawnedObjects()) n += a && !a->Calm();
    return n;
  }
};

void BM_PlaySceneAnimals(benchmark::State& state) {
  Crowd c(static_cast<int>(state.range(0)));
  if (!c.error.empty()) {
    state.SkipWithError(c.error.c_str());
    return;
  }
  const uint64_t before = bench::allocations.load();
  for (auto _ : state) c.sim->step(1);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["allocs_per_frame"] = double(bench::allocations.load() - before) / double(state.iterations());
  state.counters["out"] = c.Out();
  state.counters["aroused"] = c.Aroused();
  state.counters["slowed"] = c.Slowed();
  if (const eng::PhysicsModule* m = eng::PhysicsModule::current()) {
    const auto stats = m->stats();
    state.counters["bodies"] = stats.bodies;
    state.counters["simplified"] = stats.simplified;  // far ones, out of the Bullet world
  }
  if (eng::Time::timeScale() != 1) state.SkipWithError("the game paused while measured");
}
BENCHMARK(BM_PlaySceneAnimals)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
