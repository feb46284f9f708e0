// Frames per second of the sandbox scene at 1280 x 720 on the machine's GL (llvmpipe here):
// the default view, and the same with 200 more animals in view. Needs a GL context; uses
// SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise. Run with LP_NUM_THREADS=2
// to see a 2-core machine.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "engine/core/Simulation.h"
#include "engine/desktop/GlWindow.h"
#include "engine/render/GlFunctions.h"
#include "engine/model/Model.h"
#include "engine/model/ModelModule.h"
#include "engine/view/RenderModule.h"

namespace {

struct Sandbox {
  eng::GlWindow window;
  std::unique_ptr<eng::Simulation> sim;
  std::string error;

  explicit Sandbox(int extraAnimals) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    eng::WindowOptions o;
    o.hidden = true;
    o.vsync = false;
    if (!window.open(o, error)) return;
    sim = std::make_unique<eng::Simulation>(eng::SimulationOptions{TIDEMAW_CONTENT_DIR, {}});
    sim->engine().module<eng::RenderModule>()->attach(&window.renderer());
    if (!sim->load("sandbox", &error)) {
      sim.reset();
      return;
    }
    // A herd in a grid in front of the camera's default view.
    const char* kinds[] = {"zebra", "boar", "wolf", "lion"};
    auto* models = sim->engine().module<eng::ModelModule>();
    for (int i = 0; i < extraAnimals; ++i) {
      eng::GameObject* go = sim->scene().createObject("Herd " + std::to_string(i));
      go->setActive(false);
      go->transform().setPosition({float(i % 20) * 4 - 40, 0, float(i / 20) * 4 - 10});
      auto* m = go->addComponent<eng::Model>();
      m->model.name = kinds[i % 4];
      m->model.ptr = models->library().get(m->model.name, error);
      go->setActive(true);
    }
    sim->step(5);
  }
  ~Sandbox() {
    if (sim) sim->engine().module<eng::RenderModule>()->attach(nullptr);
  }
};

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void run(benchmark::State& state, int extraAnimals) {
  Sandbox s(extraAnimals);
  if (!s.sim) {
    state.SkipWithError(("no sandbox: " + s.error).c_str());
    return;
  }
  const double cpu0 = processCpuSeconds();
  for (auto _ : state) {
    s.sim->step(1);  // the frame, its render included
    s.window.swap();
    eng::gl::Finish();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  const eng::RenderStats& st = s.window.renderer().stats();
  state.counters["triangles"] = double(st.triangles);
  state.counters["parts"] = st.partsDrawn;
  state.counters["plants"] = st.plantsDrawn;
  state.counters["draws"] = st.drawCalls;
  state.counters["all_threads_ms"] = (processCpuSeconds() - cpu0) * 1000 / double(state.iterations());
}

void BM_SandboxFrame(benchmark::State& state) { run(state, 0); }
void BM_SandboxFrameWith200Animals(benchmark::State& state) { run(state, 200); }

BENCHMARK(BM_SandboxFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_SandboxFrameWith200Animals)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
