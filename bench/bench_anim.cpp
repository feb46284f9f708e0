// The animation module with 1,000 animators updated per frame: steady walking and idling,
// constant crossfades, and a whole frame around them. Global operator new is counted, so each
// run also reports the heap allocations of one pass (the budget is none in a steady frame).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "engine/anim/AnimationModule.h"
#include "engine/anim/Animator.h"
#include "engine/core/Describe.h"
#include "engine/core/Simulation.h"

#include "AllocCounter.h"

namespace {

class BenchAnimReceiver : public eng::Component {
 public:
  int steps = 0;
  void AE_Step(int) { ++steps; }
};
class BenchAnimBar : public eng::Component {
 public:
  float fill = 1;
};

}  // namespace

TIDEMAW_COMPONENT(BenchAnimReceiver) {
  d.field("steps", &BenchAnimReceiver::steps);
  d.method("AE_Step", &BenchAnimReceiver::AE_Step);
}
TIDEMAW_COMPONENT(BenchAnimBar) { d.field("fill", &BenchAnimBar::fill); }

namespace {

namespace fs = std::filesystem;

// Two layers: a walk cycle with body bob and sway, footstep events and a bar fill; an idle; a
// blink layer toggling an eye. What a herd animal's controller looks like.
const char* kController = R"({
  "parameters": [{"name": "Moving", "type": "bool"}, {"name": "Speed", "type": "float", "default": 1}],
  "clips": {
    "Idle": {"length": 2, "tracks": [
      {"path": "Body", "property": "position", "keys": [[0, [0, 0.5, 0]], [1, [0, 0.55, 0]], [2, [0, 0.5, 0]]]},
      {"path": "Body", "property": "rotation", "keys": [[0, [0, 0, 0]], [2, [0, 0, 0]]]}]},
    "Walk": {"length": 1, "tracks": [
      {"path": "Body", "property": "position", "keys": [[0, [0, 0.5, 0]], [0.25, [0, 0.6, 0]], [0.5, [0, 0.5, 0]], [0.75, [0, 0.6, 0]], [1, [0, 0.5, 0]]]},
      {"path": "Body", "property": "rotation", "keys": [[0, [0, -5, 0]], [0.5, [0, 5, 0]], [1, [0, -5, 0]]]},
      {"component": "BenchAnimBar", "field": "fill", "keys": [[0, 0], [1, 1]]}],
     "events": [{"time": 0.25, "method": "AE_Step", "arg": 0}, {"time": 0.75, "method": "AE_Step", "arg": 1}]},
    "Blink": {"length": 3, "tracks": [{"path": "Body/Eye", "property": "active", "keys": [[0, true], [2.8, false]]}]}
  },
  "layers": [
    {"name": "Base", "states": [
      {"name": "Idle", "clip": "Idle", "loop": true, "transitions": [
        {"to": "Walk", "duration": 0.2, "conditions": [{"parameter": "Moving", "mode": "true"}]}]},
      {"name": "Walk", "clip": "Walk", "loop": true, "speedParameter": "Speed", "transitions": [
        {"to": "Idle", "duration": 0.2, "conditions": [{"parameter": "Moving", "mode": "false"}]}]}]},
    {"name": "Face", "states": [{"name": "Blink", "clip": "Blink", "loop": true}]}
  ]
})";

struct Herd {
  fs::path dir;
  std::unique_ptr<eng::Simulation> sim;
  eng::AnimationModule* module = nullptr;
  std::vector<eng::Animator*> animators;

  explicit Herd(int n) {
    std::string tmpl = (fs::temp_directory_path() / "tidemaw-bench-anim-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    fs::create_directories(dir / "animators");
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "animators" / "BenchWalker.json") << kController;
    std::string scene = R"({"objects": [)";
    for (int i = 0; i < n; ++i) {
      if (i) scene += ",";
      scene += R"({"name": "Animal )" + std::to_string(i) + R"(", "components": [{"type": "Animator", "controller": "BenchWalker"},
        {"type": "BenchAnimReceiver"}, {"type": "BenchAnimBar"}], "children": [{"name": "Body", "children": [{"name": "Eye"}]}]})";
    }
    scene += "]}";
    std::ofstream(dir / "scenes" / "herd.json") << scene;
    eng::SimulationOptions o;
    o.content = dir;
    sim = std::make_unique<eng::Simulation>(o);
    if (!sim->load("herd")) std::abort();
    module = sim->engine().module<eng::AnimationModule>();
    for (int i = 0; i < n; ++i) {
      auto* a = sim->find("Animal " + std::to_string(i))->getComponent<eng::Animator>();
      a->setBool("Moving", i % 2 == 0);  // half walk, half idle
      a->setFloat("Speed", 0.8f + 0.4f * float(i % 5) / 4);
      animators.push_back(a);
    }
    sim->step(100);  // past the crossfades, bindings made
  }
  ~Herd() {
    sim.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void report(benchmark::State& state, uint64_t allocs) {
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["allocs/pass"] = benchmark::Counter(double(allocs) / double(state.iterations()));
}

// The module's pass alone (Time's frame delta stays 0.02 s from the last frame).
void BM_AnimateSteady(benchmark::State& state) {
  Herd herd(int(state.range(0)));
  const uint64_t before = bench::allocations.load();
  for (auto _ : state) herd.module->animate();
  report(state, bench::allocations.load() - before);
}
BENCHMARK(BM_AnimateSteady)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Every animal turns about every half second: transitions, crossfades and enter/exit work.
void BM_AnimateTurning(benchmark::State& state) {
  Herd herd(int(state.range(0)));
  int frame = 0;
  auto pass = [&] {
    if (++frame % 25 == 0) {
      for (std::size_t i = 0; i < herd.animators.size(); ++i) herd.animators[i]->setBool("Moving", (frame / 25 + int(i)) % 2 == 0);
    }
    herd.module->animate();
  };
  for (int i = 0; i < 200; ++i) pass();  // a few turns first: scratch lists reach their size
  const uint64_t before = bench::allocations.load();
  for (auto _ : state) pass();
  report(state, bench::allocations.load() - before);
}
BENCHMARK(BM_AnimateTurning)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A whole engine frame of the herd: the animation pass is most of it.
void BM_FrameWithAnimators(benchmark::State& state) {
  Herd herd(int(state.range(0)));
  const uint64_t before = bench::allocations.load();
  for (auto _ : state) herd.sim->step(1);
  report(state, bench::allocations.load() - before);
}
BENCHMARK(BM_FrameWithAnimators)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
