// One whole frame of the example scene and of a big generated one, and the heap allocations a
// steady-state frame makes (the budget is none). Global operator new/delete are replaced by
// AllocCounter.h's counting versions, so this program is kept apart from the timing-only
// benchmarks; TIDEMAW_ALLOC_TRACE=N traces the counted frames' first N allocations.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/sample/ExampleBlinker.h"
#include "app/sample/ExampleListener.h"
#include "app/sample/ExampleTicker.h"
#include "engine/core/Simulation.h"

#include "AllocCounter.h"
#include "BigScene.h"

namespace {

// Long enough for the one-off work to be over: the example dropper's three copies (3 s), its
// blinker's six toggles (3.5 s), and every ticker's first prefs key (3.25 s at most).
constexpr int kWarmupFrames = 500;
constexpr float kDt = 0.02f;

// A loaded, warmed-up scene: "example" from the project's content, "big" from BigScene.h.
struct SceneRun {
  eng::Simulation sim;
  SceneRun(benchmark::State& state, const std::string& scene) : sim(options(scene)) {
    std::string error;
    if (!sim.load(scene, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    sim.step(kWarmupFrames);
    // A scene that silently stopped doing anything would allocate nothing too.
    const std::string root = scene == "big" ? "Grazer 0" : "Clock";
    const std::string ear = scene == "big" ? "Grazer 0/Body/Ear" : "Clock/Ear";
    const std::string lamp = scene == "big" ? "Grazer 0" : "Lamp";
    auto* ticker = sim.component<ExampleTicker>(root);
    auto* listener = sim.component<ExampleListener>(ear);
    auto* blinker = sim.component<ExampleBlinker>(lamp);
    if (!ticker || ticker->count == 0 || !listener || listener->heard == 0 || !blinker || blinker->toggles == 0) {
      state.SkipWithError("the scene is not running as expected");
    }
  }
  static eng::SimulationOptions options(const std::string& scene) {
    eng::SimulationOptions o;
    o.content = scene == "big" ? bench::bigScene().content : std::filesystem::path(TIDEMAW_CONTENT_DIR);
    o.dt = kDt;
    return o;
  }
};

// Time of one engine.frame(0.02), with the allocations the timed frames made.
void BM_Frame(benchmark::State& state, const char* scene) {
  SceneRun run(state, scene);
  eng::Engine& engine = run.sim.engine();
  bench::traceAllocations(true);
  const uint64_t allocs0 = bench::allocations.load(), bytes0 = bench::bytes.load();
  for (auto _ : state) engine.frame(kDt);
  bench::traceAllocations(false);
  // Read before the counters map makes its own nodes.
  const double allocs = double(bench::allocations.load() - allocs0), bytes = double(bench::bytes.load() - bytes0);
  state.counters["objects"] = double(run.sim.scene().objectCount());
  state.counters["allocs"] = allocs;
  state.counters["allocs_per_frame"] = benchmark::Counter(allocs, benchmark::Counter::kAvgIterations);
  state.counters["bytes_per_frame"] = benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_Frame, example, "example")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, big, "big")->Unit(benchmark::kMicrosecond);

// A fixed count, whatever number of iterations the timer picked: 1,000 frames are 20 s of game
// time, so every routine tick, delayed call, event and blink recurs many times.
void BM_SteadyAllocations(benchmark::State& state, const char* scene) {
  constexpr int kFrames = 1000;
  const uint64_t setup0 = bench::allocations.load();
  SceneRun run(state, scene);
  // Loading and warming up do allocate: a zero below is the counter working, not asleep.
  const double setupAllocs = double(bench::allocations.load() - setup0);
  eng::Engine& engine = run.sim.engine();
  bench::traceAllocations(true);
  const uint64_t allocs0 = bench::allocations.load(), bytes0 = bench::bytes.load();
  for (auto _ : state) {
    for (int i = 0; i < kFrames; ++i) engine.frame(kDt);
  }
  bench::traceAllocations(false);
  const double allocs = double(bench::allocations.load() - allocs0), bytes = double(bench::bytes.load() - bytes0);
  state.counters["frames"] = kFrames;
  state.counters["allocs"] = allocs;
  state.counters["bytes"] = bytes;
  state.counters["setup_allocs"] = setupAllocs;
}
BENCHMARK_CAPTURE(BM_SteadyAllocations, example, "example")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_SteadyAllocations, big, "big")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
