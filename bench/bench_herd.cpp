// The herd per frame: ten companions and three babies following a player that walks a wide
// circle over rolling hills strewn with rocks and trunks, each frame at 60 Hz (0.83 physics
// steps a frame on average). The same scene without the herd is the baseline: the herd's cost
// is the difference (its logic, feelers and ground rays, kinematic bodies and animators).
// Global operator new is counted, so every run also reports the heap allocations of a steady
// frame (the budget is none).
//
// The scene is generated into a temporary content folder with the game's crocodile models and
// animators; the herd is restored from the store as at a scene start ("TamedAllies" 0..9,
// "ChildCount" 3).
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
#include "engine/core/Log.h"
#include "engine/core/Simulation.h"
#include "engine/core/Time.h"
#include "engine/platform/Prefs.h"
#include "game/core/StaticData.h"
#include "game/herd/Ally.h"
#include "game/herd/AllyController.h"

namespace {

namespace fs = std::filesystem;

constexpr float kSize = 320;

std::string Scene(int candidates) {
  std::ostringstream s;
  s << R"({"objects": [
    {"name": "Ground", "layer": "Ground", "position": [)" << -kSize / 2 << ", 0, " << -kSize / 2 << R"(],
     "components": [{"type": "TerrainCollider", "terrain": "hills", "size": [)" << kSize << ", 8, " << kSize << R"(]}]},
    {"name": "Scenery", "children": [)";
  // Rocks and trunks every 16 m or so, off a regular grid.
  int n = 0;
  for (int z = -140; z <= 140; z += 16) {
    for (int x = -140; x <= 140; x += 16) {
      const float ox = float((x * 7 + z * 13) % 9), oz = float((x * 11 - z * 5) % 7);
      s << (n++ ? ",\n" : "") << R"({"name": "Obstacle", "position": [)" << x + ox << ", 4, " << z + oz << R"(], "components": [)"
        << ((x + z) % 32 == 0 ? R"({"type": "BoxCollider", "size": [1.6, 1, 1.4], "center": [0, 0, 0]})"
                              : R"({"type": "CapsuleCollider", "radius": 0.3, "height": 8, "center": [0, 0, 0]})")
        << "]}";
    }
  }
  s << R"(]},
    {"name": "Player", "tag": "Player", "layer": "Player", "position": [0, 6, -60], "components": [
      {"type": "PlayerController", "hunger_consume_time": 1e9, "water_consume_time": 1e9, "camera": "Player/Cam",
       "base_speed": 6, "rotation_speed": 30},
      {"type": "Rigidbody", "mass": 400, "freezeRotationX": true, "freezeRotationY": true, "freezeRotationZ": true},
      {"type": "CapsuleCollider", "radius": 0.3, "height": 3.4, "direction": "Z", "center": [0, 0.3, 0.1]}],
     "children": [{"name": "Cam", "position": [0, 3, -7.5], "components": [{"type": "Camera", "fov": 55, "far": 420}]}]},
    {"name": "Allies", "components": [{"type": "AllyController", "allies": [)";
  for (int i = 0; i < candidates; ++i) s << (i ? ", " : "") << "\"Allies/C" << i << "\"";
  s << R"(]}], "children": [)";
  for (int i = 0; i < candidates; ++i) {
    s << (i ? ",\n" : "") << R"({"prefab": "CrocodileWild", "name": "C)" << i << R"(", "position": [)" << -40 + i * 8
      << ", 6, 40]}";
  }
  s << R"(]},
    {"name": "Main", "components": [{"type": "MainConroller", "player": "Player", "ally_controller": "Allies"}]}
  ]})";
  return s.str();
}

struct Walk {
  fs::path dir;
  std::unique_ptr<eng::Simulation> sim;
  std::string error;
  int herd = 0;

  explicit Walk(int candidates) {
    std::string tmpl = (fs::temp_directory_path() / "tidemaw-bench-herd-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    const fs::path game = TIDEMAW_CONTENT_DIR;
    for (const char* d : {"scenes", "terrain", "animators", "models", "prefabs"}) fs::create_directories(dir / d);
    fs::copy(game / "layers.json", dir / "layers.json");
    for (const char* m : {"crocodile", "crocodile_wild", "crocodile_baby"}) fs::copy(game / "models" / (std::string(m) + ".json"), dir / "models" / (std::string(m) + ".json"));
    for (const char* a : {"CrocodileWild", "CrocodileBaby"}) fs::copy(game / "animators" / (std::string(a) + ".json"), dir / "animators" / (std::string(a) + ".json"));
    for (const char* p : {"CrocodileWild", "CrocodileBaby"}) fs::copy(game / "prefabs" / (std::string(p) + ".json"), dir / "prefabs" / (std::string(p) + ".json"));
    std::ofstream(dir / "terrain" / "hills.json") << bench::rollingHillsJson();
    std::ofstream(dir / "scenes" / "herd.json") << Scene(candidates);

    eng::SimulationOptions o;
    o.content = dir;
    o.dataDir = dir / "data";
    o.dt = 1.0f / 60;
    StaticData::ResetRunState();  // each walk is a fresh start of the game
    sim = std::make_unique<eng::Simulation>(o);
    eng::Prefs& p = eng::prefs();
    p.setInt("GoldCurrent", 0);
    p.setInt("TutorialCompleted", 1);
    p.setInt("PlayerLevel", 30);
    if (candidates > 0) {
      p.setString("TamedAllies", "0,1,2,3,4,5,6,7,8,9");
      p.setInt("ChildCount", 3);
    }
    p.save();
    if (!sim->load("herd", &error)) return;
    for (const auto& a : Ally::Herd()) herd += a ? 1 : 0;
    if (candidates > 0 && herd != 13) error = "the herd did not come back whole: " + std::to_string(herd);
    // A wide circle at walking pace: the herd keeps following and turning.
    sim->engine().input().setAxis("Vertical", "bench", 1);
    sim->engine().input().setAxis("Horizontal", "bench", 0.9f);
    sim->step(1800);  // thirty seconds, two laps of the circle: the herd walks in formation and every
                      // list it meets (body pairs, routine frames) has reached its size
    if (eng::Time::timeScale() != 1) error = "the game paused";
  }
  ~Walk() {
    sim.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  int Walking() const {
    int n = 0;
    for (const auto& a : Ally::Herd()) n += a && a->anim && a->anim->getBool("Moving");
    return n;
  }
};

void Frames(benchmark::State& state) {
  eng::log::setStderrLevel(eng::LogLevel::Error);
  Walk w(static_cast<int>(state.range(0)));
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  const uint64_t before = bench::allocations.load();
  for (auto _ : state) w.sim->step(1);
  state.counters["allocs/frame"] = double(bench::allocations.load() - before) / double(state.iterations());
  state.counters["herd"] = w.herd;
  state.counters["walking"] = w.Walking();
}

// Arg: the candidates in the scene (0: no herd, the baseline; 10: ten companions and three babies).
void BM_HerdFollowFrame(benchmark::State& state) { Frames(state); }
BENCHMARK(BM_HerdFollowFrame)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

// Heap allocations over exactly 1,000 steady frames of following (sidesteps, catching up and
// range checks among them).
void BM_HerdSteadyAllocations(benchmark::State& state) {
  eng::log::setStderrLevel(eng::LogLevel::Error);
  Walk w(10);
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  uint64_t allocs = 0;
  for (auto _ : state) {
    const uint64_t before = bench::allocations.load();
    w.sim->step(1000);
    allocs += bench::allocations.load() - before;
  }
  state.counters["allocs"] = double(allocs) / double(state.iterations());
  state.counters["walking"] = w.Walking();
}
BENCHMARK(BM_HerdSteadyAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
