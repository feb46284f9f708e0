// The engine core against the plain C++ it stands in for: each-frame dispatch vs a bare
// virtual-call loop, routine resume vs a std::function call, scene load vs the raw JSON parse.
// After the runs a table prints each ratio beside its budget (docs/performance.md).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Simulation.h"
#include "engine/core/Time.h"

#include "BigScene.h"

// Outside the anonymous namespace on purpose: a closed hierarchy with one implementation lets
// g++ devirtualise and inline the call, and then the baseline is no virtual call at all.
// (The loop below also turns off g++'s guess-and-inline of the one override it can see.)
struct PlainBase {
  virtual ~PlainBase() = default;
  virtual void update() = 0;
};
struct PlainCounter : PlainBase {
  int ticks = 0;
  void update() override;
};
void PlainCounter::update() { ++ticks; }

namespace {

namespace fs = std::filesystem;
constexpr int kCount = 10'000;

// ---- kinds used only here ---------------------------------------------------------------------

class BenchCounter : public eng::Component {
 public:
  int ticks = 0;
  void update() override { ++ticks; }
};

class BenchRoutiner : public eng::Component {
 public:
  int n = 0;
  eng::Routine cr_Count() {
    for (;;) {
      ++n;
      co_await eng::NextFrame{};
    }
  }
};

// Waits `first` seconds, then `period` seconds for ever, counting its resumes.
class BenchSleeper : public eng::Component {
 public:
  int n = 0;
  eng::Routine cr_Sleep(float first, float period) {
    co_await eng::WaitSeconds{first};
    for (;;) {
      ++n;
      co_await eng::WaitSeconds{period};
    }
  }
};

// Every frame but one in `period` of its own: the next frame; that one a short timed wait.
class BenchNapper : public eng::Component {
 public:
  int n = 0;
  eng::Routine cr_Nap(int phase, int period) {
    for (int turn = 0;; ++turn) {
      ++n;
      if (turn % period == phase) {
        co_await eng::WaitSeconds{0.01f};  // ends with the next frame
      } else {
        co_await eng::NextFrame{};
      }
    }
  }
};

}  // namespace

TIDEMAW_COMPONENT(BenchNapper) { d.field("n", &BenchNapper::n); }
TIDEMAW_COMPONENT(BenchSleeper) { d.field("n", &BenchSleeper::n); }
TIDEMAW_COMPONENT(BenchCounter) { d.field("ticks", &BenchCounter::ticks); }
TIDEMAW_COMPONENT(BenchRoutiner) {
  d.field("n", &BenchRoutiner::n);
  d.routine("cr_Count", &BenchRoutiner::cr_Count);
}

namespace {

eng::SimulationOptions simOptions() {
  eng::SimulationOptions o;
  o.content = TIDEMAW_CONTENT_DIR;
  return o;
}

// ---- 1. each-frame dispatch ---------------------------------------------------------------

// Counts are a benchmark argument: 10,000 is the budget's case; 1,000 fits in the caches, so
// the gap there is the engine's own instructions rather than memory.
void counts(benchmark::internal::Benchmark* b) { b->Arg(kCount)->Arg(1000); }

// n objects, one counting component each, started: what dispatch sees mid-game.
struct CounterScene {
  eng::Simulation sim{simOptions()};
  std::vector<BenchCounter*> counters;
  explicit CounterScene(int n) {
    counters.reserve(n);
    for (int i = 0; i < n; ++i) {
      eng::GameObject* go = sim.scene().createObject("Animal " + std::to_string(i));
      counters.push_back(go->addComponent<BenchCounter>());
    }
    sim.scene().runStarts();
  }
};

void BM_DispatchUpdate(benchmark::State& state) {
  CounterScene s(int(state.range(0)));
  eng::Scene& scene = s.sim.scene();
  for (auto _ : state) scene.dispatch(eng::CbUpdate);
  if (s.counters.front()->ticks == 0) state.SkipWithError("update never ran");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DispatchUpdate)->Apply(counts)->Unit(benchmark::kMicrosecond);

// Measures two loops over one set of objects, alternating every iteration, and reports each
// one's time per item and their ratio. Two separate benchmarks would each build their own
// scene, and where the allocator happened to put those objects moved the ratio by 30%.
template <class A, class B>
void paired(benchmark::State& state, int items, A&& measured, B&& baseline) {
  using Clock = std::chrono::steady_clock;
  Clock::duration ta{}, tb{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    measured();
    const auto t1 = Clock::now();
    baseline();
    benchmark::ClobberMemory();
    ta += t1 - t0;
    tb += Clock::now() - t1;
  }
  const double per = double(state.iterations()) * items;
  const double a = std::chrono::duration<double, std::nano>(ta).count() / per;
  const double b = std::chrono::duration<double, std::nano>(tb).count() / per;
  state.counters["engine_ns"] = a;
  state.counters["baseline_ns"] = b;
  state.counters["ratio"] = b > 0 ? a / b : 0;
}

// Dispatch against the same component objects called straight through the base: the memory
// is the scene's in both, so only the dispatcher's own work differs.
void BM_DispatchVsVirtualLoop(benchmark::State& state) {
  const int n = int(state.range(0));
  CounterScene s(n);
  eng::Scene& scene = s.sim.scene();
  std::vector<eng::Component*> list(s.counters.begin(), s.counters.end());
  paired(state, n, [&] { scene.dispatch(eng::CbUpdate); }, [&] {
    for (eng::Component* c : list) c->update();
  });
}
BENCHMARK(BM_DispatchVsVirtualLoop)->Apply(counts)->Unit(benchmark::kMicrosecond);

// Fresh heap objects packed by the allocator: the textbook loop.
__attribute__((optimize("no-devirtualize-speculatively"))) void BM_VirtualLoopHeapObjects(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<std::unique_ptr<PlainBase>> objects;
  objects.reserve(n);
  for (int i = 0; i < n; ++i) objects.push_back(std::make_unique<PlainCounter>());
  for (auto _ : state) {
    for (auto& o : objects) o->update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VirtualLoopHeapObjects)->Apply(counts)->Unit(benchmark::kMicrosecond);

// ---- 2. routine resume ------------------------------------------------------------------------

// n components, each running one cr_Count routine, all waiting for the next frame.
struct RoutineScene {
  eng::Simulation sim{simOptions()};
  std::vector<BenchRoutiner*> owners;
  explicit RoutineScene(int n) {
    owners.reserve(n);
    for (int i = 0; i < n; ++i) {
      auto* r = sim.scene().createObject("Routiner " + std::to_string(i))->addComponent<BenchRoutiner>();
      r->startRoutine(r->cr_Count(), "cr_Count");
      owners.push_back(r);
    }
  }
};

// The body of BM_StdFunctionCall's functions as a routine: bump a counter of its own.
eng::Routine countInto(int* counter) {
  for (;;) {
    ++*counter;
    co_await eng::NextFrame{};
  }
}

// n components, each running one countInto routine on a fresh heap counter, the counters made
// as BM_StdFunctionCall makes them: both sides do the same work on the same kind of memory, so
// the pair compares the resume with the call. (Bumping the owner's own field instead reads a
// line of the owner a routine as well: BM_RoutineVsStdFunction, where both sides do that.)
struct CountingScene {
  eng::Simulation sim{simOptions()};
  std::vector<std::unique_ptr<int>> counters;
  explicit CountingScene(int n) {
    std::vector<BenchRoutiner*> owners;
    owners.reserve(n);
    for (int i = 0; i < n; ++i) {
      owners.push_back(sim.scene().createObject("Routiner " + std::to_string(i))->addComponent<BenchRoutiner>());
    }
    counters.reserve(n);
    for (int i = 0; i < n; ++i) counters.push_back(std::make_unique<int>(0));
    for (int i = 0; i < n; ++i) owners[i]->startRoutine(countInto(counters[i].get()), "countInto");
  }
};

void BM_RoutineResume(benchmark::State& state) {
  const int n = int(state.range(0));
  CountingScene s(n);
  eng::RoutineScheduler& routines = s.sim.scene().routines();
  if (routines.count() != std::size_t(n)) state.SkipWithError("routines did not start");
  // Only the frame number matters to a NextFrame wait; the rest of the frame stays out.
  for (auto _ : state) {
    ++eng::Time::state().frame;
    routines.tick();
  }
  if (*s.counters.back() < 2) state.SkipWithError("routines did not resume");
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RoutineResume)->Apply(counts)->Unit(benchmark::kMicrosecond);

// n routines waiting seconds, staggered so that exactly one is due each frame: what the
// scheduler costs a frame for routines that are not due (the budget: under 0.05 ms).
void BM_RoutinesWaiting(benchmark::State& state) {
  const int n = int(state.range(0));
  constexpr double dt = 0.02;
  eng::Simulation sim{simOptions()};
  std::vector<BenchSleeper*> owners;
  for (int i = 0; i < n; ++i) {
    auto* r = sim.scene().createObject("Sleeper " + std::to_string(i))->addComponent<BenchSleeper>();
    r->startRoutine(r->cr_Sleep(float((i + 0.5) * dt), float(n * dt)), "cr_Sleep");
    owners.push_back(r);
  }
  eng::RoutineScheduler& routines = sim.scene().routines();
  if (routines.count() != std::size_t(n)) state.SkipWithError("routines did not start");
  auto frame = [&] {
    ++eng::Time::state().frame;
    eng::Time::state().time += dt;
    eng::Time::state().unscaledTime += dt;
    routines.tick();
  };
  for (int i = 0; i < n + 10; ++i) frame();  // every routine past its first wait
  int64_t before = 0;
  for (BenchSleeper* o : owners) before += o->n;
  int64_t frames = 0;
  for (auto _ : state) {
    frame();
    ++frames;
  }
  int64_t after = 0;
  for (BenchSleeper* o : owners) after += o->n;
  const double perFrame = frames ? double(after - before) / double(frames) : 0;
  if (frames > 100 && (perFrame < 0.9 || perFrame > 1.1)) state.SkipWithError("not one routine due a frame");
  state.counters["resumes_per_frame"] = perFrame;
}
BENCHMARK(BM_RoutinesWaiting)->Apply(counts)->Unit(benchmark::kMicrosecond);

// The same coroutines resumed straight from their handles, no scheduler: splits the cost of
// the coroutine itself (frame, state machine, the wait's bookkeeping) from the scheduler's.
void BM_BareCoroutineResume(benchmark::State& state) {
  const int n = int(state.range(0));
  CountingScene s(n);
  std::vector<eng::Routine::Handle> handles;
  handles.reserve(n);
  for (auto& c : s.counters) handles.push_back(countInto(c.get()).release());
  for (auto _ : state) {
    for (eng::Routine::Handle h : handles) h.resume();
    benchmark::ClobberMemory();
  }
  for (eng::Routine::Handle h : handles) h.destroy();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BareCoroutineResume)->Apply(counts)->Unit(benchmark::kMicrosecond);

// Not a budget: n next-frame routines of which a few a frame take a timed wait and come back
// to the next frame a frame later, out of start order (the list's holes and its sorting in).
void BM_RoutinesNapping(benchmark::State& state) {
  const int n = int(state.range(0));
  constexpr double dt = 0.02;
  constexpr int kPeriod = 1000;  // at 10,000: ten a frame leave the list and ten come back
  eng::Simulation sim{simOptions()};
  for (int i = 0; i < n; ++i) {
    auto* r = sim.scene().createObject("Napper " + std::to_string(i))->addComponent<BenchNapper>();
    r->startRoutine(r->cr_Nap(i % kPeriod, kPeriod), "cr_Nap");
  }
  eng::RoutineScheduler& routines = sim.scene().routines();
  auto frame = [&] {
    ++eng::Time::state().frame;
    eng::Time::state().time += dt;
    eng::Time::state().unscaledTime += dt;
    routines.tick();
  };
  for (int i = 0; i < 2 * kPeriod; ++i) frame();
  for (auto _ : state) frame();
  if (routines.count() != std::size_t(n)) state.SkipWithError("routines stopped");
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RoutinesNapping)->Apply(counts)->Unit(benchmark::kMicrosecond);

// Fresh counters packed by the allocator, one std::function each: the textbook loop.
void BM_StdFunctionCall(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<std::unique_ptr<int>> counters;
  std::vector<std::function<void()>> fns;
  counters.reserve(n);
  fns.reserve(n);
  for (int i = 0; i < n; ++i) {
    counters.push_back(std::make_unique<int>(0));
    int* c = counters.back().get();
    fns.emplace_back([c] { ++*c; });
  }
  for (auto _ : state) {
    for (auto& f : fns) f();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdFunctionCall)->Apply(counts)->Unit(benchmark::kMicrosecond);

// Routine resume against a std::function per routine bumping the same component's counter,
// so both touch the same scattered memory.
void BM_RoutineVsStdFunction(benchmark::State& state) {
  const int n = int(state.range(0));
  RoutineScene s(n);
  eng::RoutineScheduler& routines = s.sim.scene().routines();
  std::vector<std::function<void()>> fns;
  fns.reserve(n);
  for (BenchRoutiner* r : s.owners) fns.emplace_back([r] { ++r->n; });
  paired(state, n, [&] {
    ++eng::Time::state().frame;
    routines.tick();
  }, [&] {
    for (auto& f : fns) f();
  });
}
BENCHMARK(BM_RoutineVsStdFunction)->Apply(counts)->Unit(benchmark::kMicrosecond);

// Not a budget: how long n root objects with a routine each take to go away (a scene load
// or quitting pays it). Ten times the objects should cost about ten times as much.
void BM_SceneTeardown(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<RoutineScene>(int(state.range(0)));
    state.ResumeTiming();
    s.reset();
  }
}
BENCHMARK(BM_SceneTeardown)->Apply(counts)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- 3. scene load ----------------------------------------------------------------------------

void BM_SceneLoad(benchmark::State& state) {
  bench::BigScene& big = bench::bigScene();
  eng::Layers layers;
  std::string error;
  if (!layers.load(fs::path(TIDEMAW_CONTENT_DIR) / "layers.json", error)) state.SkipWithError(error.c_str());
  eng::PrefabLibrary prefabs(fs::path(TIDEMAW_CONTENT_DIR) / "prefabs", layers);
  for (auto _ : state) {
    eng::SceneData data;
    if (!eng::loadSceneFile(big.file, layers, prefabs, data, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    // Tearing the objects down is a scene unload, not part of the load.
    state.PauseTiming();
    data.roots.clear();
    state.ResumeTiming();
  }
  state.counters["objects"] = big.objects;
  state.counters["components"] = big.components;
  state.SetBytesProcessed(state.iterations() * int64_t(big.text.size()));
}
BENCHMARK(BM_SceneLoad)->Unit(benchmark::kMillisecond);

void BM_JsonParse(benchmark::State& state) {
  bench::BigScene& big = bench::bigScene();
  for (auto _ : state) {
    eng::Json j = eng::Json::parse(big.text, nullptr, true, true);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(big.text.size()));
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);

// The parse plus reading the file, as the loader does it: shows what the file costs.
void BM_JsonReadAndParse(benchmark::State& state) {
  bench::BigScene& big = bench::bigScene();
  for (auto _ : state) {
    std::ifstream in(big.file, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    eng::Json j = eng::Json::parse(buf.str(), nullptr, true, true);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(big.text.size()));
}
BENCHMARK(BM_JsonReadAndParse)->Unit(benchmark::kMillisecond);

// ---- ratios -------------------------------------------------------------------------------

// Forwards to the usual display and keeps each benchmark's CPU time per iteration and its
// counters, for the table of ratios printed at the end.
class RatioReporter : public benchmark::BenchmarkReporter {
 public:
  explicit RatioReporter(benchmark::BenchmarkReporter* display) : display_(display) {}
  bool ReportContext(const Context& c) override { return display_->ReportContext(c); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const std::string key = r.run_name.args.empty() ? r.run_name.function_name
                                                      : r.run_name.function_name + "/" + r.run_name.args;
      // With repetitions, the median stands for the benchmark.
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if ((r.run_type == Run::RT_Iteration && !medians_.count(key)) || median) {
        Result& out = results_[key];
        out.ns = r.GetAdjustedCPUTime() * scale(r);
        for (const auto& [name, counter] : r.counters) out.counters[name] = counter.value;
      }
      if (median) medians_[key] = true;
    }
    display_->ReportRuns(runs);
  }
  void Finalize() override { display_->Finalize(); }

  void printRatios(std::ostream& out) const {
    struct Row {
      std::string what;
      double ratio;
      double goal;
    };
    std::vector<Row> rows;
    auto cross = [&](const std::string& what, const std::string& num, const std::string& den, double goal) {
      auto a = results_.find(num), b = results_.find(den);
      if (a != results_.end() && b != results_.end() && b->second.ns > 0) rows.push_back({what, a->second.ns / b->second.ns, goal});
    };
    auto pair = [&](const std::string& what, const std::string& key, double goal) {
      auto a = results_.find(key);
      if (a == results_.end()) return;
      auto r = a->second.counters.find("ratio");
      if (r != a->second.counters.end()) rows.push_back({what, r->second, goal});
    };
    for (const char* n : {"10000", "1000"}) {
      const std::string at = std::string("/") + n, tag = std::string(" [") + n + "]";
      pair("dispatch(update) / virtual calls, same components" + tag, "BM_DispatchVsVirtualLoop" + at, 1.5);
      cross("dispatch(update) / virtual calls, fresh heap objects" + tag, "BM_DispatchUpdate" + at,
            "BM_VirtualLoopHeapObjects" + at, 1.5);
      pair("routine resume / std::function, same owners" + tag, "BM_RoutineVsStdFunction" + at, 1.5);
      cross("routine resume / std::function, fresh counters" + tag, "BM_RoutineResume" + at, "BM_StdFunctionCall" + at, 1.5);
      cross("bare coroutine resume, no scheduler / std::function" + tag, "BM_BareCoroutineResume" + at,
            "BM_StdFunctionCall" + at, 1.5);
    }
    cross("scene load / JSON parse of the text", "BM_SceneLoad", "BM_JsonParse", 3.0);
    cross("scene load / JSON read + parse of the file", "BM_SceneLoad", "BM_JsonReadAndParse", 3.0);
    if (!rows.empty()) out << "\nratio (CPU time; pairs by their own clock)                    measured   budget\n";
    for (const Row& row : rows) {
      out << std::left << std::setw(62) << row.what << std::right << std::fixed << std::setprecision(2) << std::setw(7)
          << row.ratio << "x   <= " << std::setprecision(1) << row.goal << "x  " << (row.ratio <= row.goal ? "ok" : "OVER")
          << "\n";
    }

    bool header = false;
    for (const auto& [key, result] : results_) {
      const std::size_t slash = key.rfind('/');
      const double n = slash == std::string::npos ? 0 : std::atof(key.c_str() + slash + 1);
      if (n <= 0) continue;
      if (!header) {
        out << "\nper item: component, routine, call or object\n";
        header = true;
      }
      out << "  " << std::left << std::setw(36) << key << std::right << std::setprecision(2);
      auto e = result.counters.find("engine_ns"), b = result.counters.find("baseline_ns");
      if (e != result.counters.end() && b != result.counters.end()) {
        out << std::setw(9) << e->second << " ns engine, " << b->second << " ns baseline\n";
      } else {
        out << std::setw(9) << result.ns / n << " ns\n";
      }
    }
    out.flush();
  }

 private:
  struct Result {
    double ns = 0;
    std::map<std::string, double> counters;
  };
  // Everything in nanoseconds, whatever unit a benchmark displays in.
  static double scale(const Run& r) {
    switch (r.time_unit) {
      case benchmark::kNanosecond: return 1;
      case benchmark::kMicrosecond: return 1e3;
      case benchmark::kMillisecond: return 1e6;
      default: return 1e9;
    }
  }
  std::unique_ptr<benchmark::BenchmarkReporter> display_;
  std::map<std::string, Result> results_;
  std::map<std::string, bool> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::BenchmarkReporter* display = benchmark::CreateDefaultDisplayReporter();
  const bool console = dynamic_cast<benchmark::ConsoleReporter*>(display) != nullptr;
  RatioReporter reporter(display);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // JSON or CSV output stays machine-readable; the table goes to the console only.
  if (console) reporter.printRatios(std::cout);
  benchmark::Shutdown();
  return 0;
}
