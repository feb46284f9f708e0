// Wild animals per frame: a play-like savanna with 60 animals out (the spawner's load in play)
// and a stress herd of 1,000 and 10,000, each frame at 60 Hz (0.83 physics steps a frame on
// average), logic and physics together. Global operator new is counted, so every run also
// reports the heap allocations of a steady frame (the budget is none).
//
// The scene is generated into a temporary content folder: hills, the player, the pool with
// three animal kinds (a coward grazer, a predator that charges from 20 units, a big animal
// that fights back), their popups, and the spawner that hands them out and keeps them. The
// animals bite for 0 and the player never gets hungry or thirsty: a long run must not end in
// the lose screen's pause.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "AllocCounter.h"
#include "Hills.h"
#include "engine/core/Simulation.h"
#include "engine/core/Time.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/NPCBehaviour.h"

namespace {

namespace fs = std::filesystem;

enum class Body { none, kinematic, dynamic };

// The animals' controller: stands, walks, runs while aroused, bites inside attack range (the
// first bite at once, each further one on "AttackEnable"), dies.
const char* kController = R"({
  "parameters": [
    {"name": "Idle", "type": "bool", "default": true}, {"name": "Agrro", "type": "bool"},
    {"name": "AttackRange", "type": "bool"}, {"name": "AttackEnable", "type": "trigger"},
    {"name": "DamageTaken", "type": "trigger"}, {"name": "Rnd", "type": "float"}],
  "clips": {"Bite": {"length": 0.4}, "Fall": {"length": 1}},
  "layers": [{"name": "Base", "default": "Idle", "states": [
    {"name": "Idle", "loop": true, "transitions": [
      {"to": "Run", "conditions": [{"parameter": "Agrro"}]},
      {"to": "Walk", "conditions": [{"parameter": "Idle", "mode": "false"}]}]},
    {"name": "Walk", "loop": true, "transitions": [
      {"to": "Run", "conditions": [{"parameter": "Agrro"}]},
      {"to": "Idle", "conditions": [{"parameter": "Idle"}]}]},
    {"name": "Run", "loop": true, "transitions": [
      {"to": "Idle", "conditions": [{"parameter": "Agrro", "mode": "false"}]},
      {"to": "Attack", "conditions": [{"parameter": "AttackRange"}]}]},
    {"name": "Attack", "clip": "Bite", "behaviours": [{"type": "NPCAttackSMB"}], "transitions": [
      {"to": "Ready", "exitTime": 1}]},
    {"name": "Ready", "loop": true, "transitions": [
      {"to": "Idle", "conditions": [{"parameter": "Agrro", "mode": "false"}]},
      {"to": "Run", "conditions": [{"parameter": "AttackRange", "mode": "false"}]},
      {"to": "Attack", "conditions": [{"parameter": "AttackEnable"}]}]},
    {"name": "Death", "clip": "Fall"}]}]
})";

// A pool category with its template: behaviour, animator and relay, head, health bar, body.
std::string Kind(const std::string& name, bool coward, bool agressive, Body body) {
  const std::string p = "Pool/" + name + "/" + name;
  std::ostringstream s;
  s << R"({"name": ")" << name << R"(", "children": [{"name": ")" << name
    << R"(", "tag": "Animal", "layer": "Animal", "active": false, "components": [
      {"type": "NPCBehaviour", "obj_interractable_type": "Enemy", "values": [{"type": 2, "value": 25}],
       "task_keys": [")" << name << R"("], "coward": )" << (coward ? "true" : "false")
    << R"(, "agressive": )" << (agressive ? "true" : "false") << R"(, "distanceAgressive": 400,
       "max_hp": 40, "reward": 10, "mobility": 0.6, "rotation_speed": 3, "walk_speed": 1.5,
       "min_state_time": 2, "max_state_time": 6, "dash_speed": 6, "attack_cd": 1.2, "attack_range": 2.5,
       "calm_down_distance": 35, "damage": 0,
       "anim": ")" << p << R"(", "anim_ref": ")" << p << R"(", "indicator": ")" << p << R"(/Bar", "head": ")" << p
    << R"(/Head"},
      {"type": "Animator", "controller": "wild"},
      {"type": "AnimationEventRef"})";
  if (body != Body::none) {
    s << R"(, {"type": "Rigidbody", "mass": 150, "freezeRotationX": true, "freezeRotationZ": true, "isKinematic": )"
      << (body == Body::kinematic ? "true" : "false") << R"(},
      {"type": "CapsuleCollider", "radius": 0.5, "height": 2.2, "direction": "Z", "center": [0, 0.6, 0]})";
  }
  s << R"(], "children": [
      {"name": "Head", "position": [0, 1, 1.2]},
      {"name": "Bar", "position": [0, 2.5, 0], "components": [
        {"type": "HealthIndicator", "sr_fill": ")" << p << R"(/Bar/Fill", "sr_back": ")" << p << R"(/Bar/Back", "anim_time": 0.3}],
       "children": [{"name": "Back", "components": [{"type": "SpriteRenderer"}]},
                    {"name": "Fill", "components": [{"type": "SpriteRenderer"}]}]}]}]})";
  return s.str();
}

std::string Scene(float size, float maxRadius, Body body) {
  std::ostringstream s;
  s << R"({"objects": [
    {"name": "Main", "components": [{"type": "MainConroller", "player": "Player", "pull": "Pool", "spawn_controller": "Spawner"}]},
    {"name": "Ground", "layer": "Ground", "position": [)" << -size / 2 << ", 0, " << -size / 2 << R"(],
     "components": [{"type": "TerrainCollider", "terrain": "hills", "size": [)" << size << ", 8, " << size << R"(]}]},
    {"name": "Player", "tag": "Player", "layer": "Player", "position": [0, 4, 0], "components": [
      {"type": "PlayerController", "hunger_consume_time": 1e9, "water_consume_time": 1e9},
      {"type": "Rigidbody", "mass": 400, "freezeRotationX": true, "freezeRotationZ": true},
      {"type": "CapsuleCollider", "radius": 0.6, "height": 3, "direction": "Z", "center": [0, 0.7, 0]}]},
    {"name": "Pool", "components": [{"type": "MonoPull"}], "children": [
      {"name": "Popup", "children": [{"name": "Label", "active": false, "components": [
        {"type": "InGamePopup", "text": "Pool/Popup/Label"}, {"type": "TextMesh"}]}]},
      )" << Kind("Zebra", true, false, body)
    << ",\n" << Kind("Lion", false, true, body) << ",\n" << Kind("Rhinoceros", false, false, body) << R"(]},
    {"name": "Spawner", "components": [{"type": "BotController", "max_spawn_radius": )" << maxRadius
    << R"(, "min_spawn_radius": 12, "destroy_radius_sqr": 1e9, "max_objects": 0, "respawn_cd": 1,
      "layer_mask": "Ground", "obj_with_allowed_layer": "Ground", "keys": ["Zebra", "Lion", "Rhinoceros"]}]}
  ]})";
  return s.str();
}

struct Savanna {
  fs::path dir;
  std::unique_ptr<eng::Simulation> sim;
  BotController* spawner = nullptr;
  std::string error;

  Savanna(int count, Body body) {
    const float size = count > 1000 ? 640 : 320;
    std::string tmpl = (fs::temp_directory_path() / "tidemaw-bench-wild-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "terrain");
    fs::create_directories(dir / "animators");
    fs::copy(fs::path(TIDEMAW_CONTENT_DIR) / "layers.json", dir / "layers.json");
    std::ofstream(dir / "terrain" / "hills.json") << bench::rollingHillsJson();
    std::ofstream(dir / "animators" / "wild.json") << kController;
    std::ofstream(dir / "scenes" / "savanna.json") << Scene(size, size / 2 - 10, body);

    eng::SimulationOptions o;
    o.content = dir;
    o.dataDir = dir / "data";
    o.dt = 1.0f / 60;
    sim = std::make_unique<eng::Simulation>(o);
    if (!sim->load("savanna", &error)) return;
    spawner = sim->component<BotController>("Spawner");
    sim->step(1);
    // Fill the herd at once instead of one animal a tick.
    spawner->max_objects = count;
    for (int i = 0; i < count; ++i) spawner->Spawn();
    if (static_cast<int>(spawner->objects_spawned.size()) != count) error = "the herd did not fill";
    sim->step(300);  // five seconds: landed, timers and pools at their steady sizes
    if (eng::Time::timeScale() != 1) error = "the game paused (the player died?)";
  }
  ~Savanna() {
    sim.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  int Aroused() const {
    int n = 0;
    for (NPCBehaviour* a : spawner->GetSpawnedObjects()) n += !a->Calm();
    return n;
  }
};

// Out of line so a profiler can count the measured frames alone
// (valgrind --tool=callgrind --toggle-collect='*TimedFrame*').
[[gnu::noinline]] void TimedFrame(eng::Simulation& sim) { sim.step(1); }

void Frames(benchmark::State& state, Body body) {
  Savanna s(static_cast<int>(state.range(0)), body);
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  const uint64_t before = bench::allocations.load();
  for (auto _ : state) TimedFrame(*s.sim);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["allocs/frame"] = double(bench::allocations.load() - before) / double(state.iterations());
  state.counters["aroused"] = s.Aroused();
  if (eng::Time::timeScale() != 1) state.SkipWithError("the game paused while measured");
}

// As in play: the pooled animals carry dynamic bodies that walk on the terrain.
void BM_WildlifeFrame(benchmark::State& state) { Frames(state, Body::dynamic); }
BENCHMARK(BM_WildlifeFrame)->Arg(60)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The stress herd: kinematic bodies (they meet triggers and each other, not the ground).
void BM_WildlifeFrameKinematic(benchmark::State& state) { Frames(state, Body::kinematic); }
BENCHMARK(BM_WildlifeFrameKinematic)->Arg(60)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The game logic alone (behaviour, timers, animators, health bars, spawner): no bodies.
void BM_WildlifeFrameLogicOnly(benchmark::State& state) { Frames(state, Body::none); }
BENCHMARK(BM_WildlifeFrameLogicOnly)->Arg(60)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Heap allocations over exactly 1,000 steady frames (20 spawner ticks; state changes, bites,
// charges and calming down among them).
void BM_WildlifeSteadyAllocations(benchmark::State& state) {
  Savanna s(static_cast<int>(state.range(0)), Body::kinematic);
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  uint64_t allocs = 0;
  for (auto _ : state) {
    const uint64_t before = bench::allocations.load();
    s.sim->step(1000);
    allocs += bench::allocations.load() - before;
  }
  state.counters["allocs"] = double(allocs) / double(state.iterations());
  state.counters["aroused"] = s.Aroused();
}
BENCHMARK(BM_WildlifeSteadyAllocations)->Arg(60)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
