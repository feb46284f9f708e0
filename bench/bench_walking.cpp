// The shipped play scene while the crocodile walks: heap allocations per frame (the budget is
// none) and the time of a frame. Headless, no GL, 60 Hz frames, seed 1, a saved game past the
// tutorial with the health upgraded (test::walkingSave). An input script (tests/support/Walk.h)
// walks the crocodile through the real input path: straight for ten seconds, a right turn of
// about 90 degrees, a short wiggle, and again, so it covers new ground, meets the animals the
// spawner sends out and takes back, and turns. Bullet's own allocations (its aligned
// allocator, not operator new) are counted apart.
//
// TIDEMAW_ALLOC_TRACE=N prints a backtrace of the first N allocations inside the counted
// frames (see docs/performance.md, "Finding an allocation").
#include <LinearMath/btAlignedAllocator.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <string>

#include "AllocCounter.h"
#include "engine/core/Log.h"
#include "engine/core/Simulation.h"
#include "engine/core/Time.h"
#include "engine/platform/InputScript.h"
#include "game/core/MainConroller.h"
#include "game/player/PlayerController.h"
#include "tests/support/Walk.h"

namespace {

constexpr int kWarmupFrames = 600;
constexpr int kFrames = 3000;
constexpr float kDt = 1.0f / 60;

std::atomic<uint64_t> g_bulletAllocs{0};
void* bulletAlloc(size_t size) {
  g_bulletAllocs.fetch_add(1, std::memory_order_relaxed);
  bench::detail::trace(size);
  return std::malloc(size);
}
void bulletFree(void* p) { std::free(p); }

void BM_PlaySceneWalking(benchmark::State& state) {
  eng::log::setStderrLevel(eng::LogLevel::Error);
  btAlignedAllocSetCustom(bulletAlloc, bulletFree);  // the same malloc and free, counted
  StaticData::ResetRunState();
  eng::SimulationOptions o;
  o.content = TIDEMAW_CONTENT_DIR;
  o.seed = 1;
  o.dt = kDt;
  eng::Simulation sim(o);
  test::walkingSave();
  std::string error;
  const auto load0 = std::chrono::steady_clock::now();
  const bool loaded = sim.load(MainConroller::kPlayScene, &error);
  const double loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - load0).count();
  if (!loaded) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto parsed = eng::InputScript::parse(test::walkScript(eng::Time::frameCount(), kWarmupFrames + kFrames), "walk");
  if (!parsed) {
    state.SkipWithError(parsed.error.c_str());
    return;
  }
  sim.engine().setInputScript(std::move(parsed.script));
  PlayerController* player = sim.component<PlayerController>("Player");
  if (!player) {
    state.SkipWithError("no Player");
    return;
  }
  const uint64_t setup0 = bench::allocations.load();
  sim.step(kWarmupFrames);
  const double warmupAllocs = double(bench::allocations.load() - setup0);

  const eng::vec3 start = player->position();
  double walked = 0;
  uint64_t allocs = 0, bulletAllocs = 0;
  double seconds = 0;
  for (auto _ : state) {
    eng::vec3 last = player->position();
    bench::traceAllocations(true);
    const uint64_t before = bench::allocations.load(), bulletBefore = g_bulletAllocs.load();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
      sim.step(1);
      const eng::vec3 p = player->position();
      walked += std::hypot(p.x - last.x, p.z - last.z);
      last = p;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    allocs += bench::allocations.load() - before;
    bulletAllocs += g_bulletAllocs.load() - bulletBefore;
    bench::traceAllocations(false);
  }
  // A run that stopped walking (dead, paused, stuck) would allocate nothing too.
  if (eng::Time::timeScale() != 1) state.SkipWithError("the game paused (the crocodile died?)");
  if (walked < 0.5 * 6.0 * kFrames * kDt) state.SkipWithError("the crocodile did not walk most of the way");
  const double frames = double(kFrames) * double(state.iterations());
  state.counters["allocs_per_frame"] = double(allocs) / frames;
  state.counters["allocs"] = double(allocs);
  state.counters["bullet_allocs"] = double(bulletAllocs);
  state.counters["warmup_allocs"] = warmupAllocs;
  state.counters["load_ms"] = loadMs;
  state.counters["objects"] = double(sim.scene().objectCount());
  state.counters["frame_us"] = seconds / frames * 1e6;
  state.counters["walked_m"] = walked / double(state.iterations());
  const eng::vec3 end = player->position();
  state.counters["end_from_start_m"] = std::hypot(end.x - start.x, end.z - start.z);
}
BENCHMARK(BM_PlaySceneWalking)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
