// One whole frame of the example scene and of a big generated one, and the heap allocations a
// steady-state frame makes (the budget is none). Global operator new/delete are replaced here
// with counting versions, so this program is kept apart from the timing-only benchmarks.
//
// TIDEMAW_ALLOC_TRACE=N prints a backtrace of the first N allocations inside the counted
// frames, as "module(+offset)" lines; resolve them with
//   addr2line -f -C -i -e build-bench/bench/bench_frame <offset>...
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/sample/ExampleBlinker.h"
#include "app/sample/ExampleListener.h"
#include "app/sample/ExampleTicker.h"
#include "engine/core/Simulation.h"

#include "BigScene.h"

namespace {

std::atomic<uint64_t> g_allocs{0};
std::atomic<uint64_t> g_bytes{0};
// Armed only inside the counted frames; the trace must not count its own allocations.
bool g_tracing = false;
int g_traceLeft = 0;
thread_local bool t_inTrace = false;

void trace(std::size_t size) {
  if (!g_tracing || g_traceLeft <= 0 || t_inTrace) return;
  t_inTrace = true;
  --g_traceLeft;
  void* frames[24];
  const int n = backtrace(frames, 24);
  std::fprintf(stderr, "-- allocation of %zu bytes\n", size);
  for (int i = 1; i < n; ++i) {
    Dl_info info{};
    if (dladdr(frames[i], &info) && info.dli_fname) {
      const auto offset = static_cast<std::size_t>(static_cast<char*>(frames[i]) - static_cast<char*>(info.dli_fbase));
      // Return addresses point past the call; one byte back lands inside it for addr2line.
      std::fprintf(stderr, "   %s(+0x%zx) %s\n", info.dli_fname, offset - 1, info.dli_sname ? info.dli_sname : "");
    } else {
      std::fprintf(stderr, "   %p\n", frames[i]);
    }
  }
  t_inTrace = false;
}

void* counted(std::size_t size, std::size_t align) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  g_bytes.fetch_add(size, std::memory_order_relaxed);
  trace(size);
  if (size == 0) size = 1;
  void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                               : std::malloc(size);
  return p;
}

void* countedOrThrow(std::size_t size, std::size_t align) {
  void* p = counted(size, align);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return countedOrThrow(size, 0); }
void* operator new[](std::size_t size) { return countedOrThrow(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return countedOrThrow(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return countedOrThrow(size, std::size_t(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return counted(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return counted(size, std::size_t(a)); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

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

// Set once: the runner calls a benchmark more than once and the trace is wanted only once.
void armTrace() {
  static const bool once = [] {
    void* warm[1];
    backtrace(warm, 1);  // the first call loads the unwinder, which allocates
    const char* v = std::getenv("TIDEMAW_ALLOC_TRACE");
    g_traceLeft = v ? std::atoi(v) : 0;
    return true;
  }();
  (void)once;
  g_tracing = true;
}

// Time of one engine.frame(0.02), with the allocations the timed frames made.
void BM_Frame(benchmark::State& state, const char* scene) {
  SceneRun run(state, scene);
  eng::Engine& engine = run.sim.engine();
  armTrace();
  const uint64_t allocs0 = g_allocs.load(), bytes0 = g_bytes.load();
  for (auto _ : state) engine.frame(kDt);
  g_tracing = false;
  // Read before the counters map makes its own nodes.
  const double allocs = double(g_allocs.load() - allocs0), bytes = double(g_bytes.load() - bytes0);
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
  const uint64_t setup0 = g_allocs.load();
  SceneRun run(state, scene);
  // Loading and warming up do allocate: a zero below is the counter working, not asleep.
  const double setupAllocs = double(g_allocs.load() - setup0);
  eng::Engine& engine = run.sim.engine();
  armTrace();
  const uint64_t allocs0 = g_allocs.load(), bytes0 = g_bytes.load();
  for (auto _ : state) {
    for (int i = 0; i < kFrames; ++i) engine.frame(kDt);
  }
  g_tracing = false;
  const double allocs = double(g_allocs.load() - allocs0), bytes = double(g_bytes.load() - bytes0);
  state.counters["frames"] = kFrames;
  state.counters["allocs"] = allocs;
  state.counters["bytes"] = bytes;
  state.counters["setup_allocs"] = setupAllocs;
}
BENCHMARK_CAPTURE(BM_SteadyAllocations, example, "example")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_SteadyAllocations, big, "big")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
