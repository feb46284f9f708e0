// UI layout and pointer hit tests over 500 widgets: 50 panels in a grid, each holding nine
// pressable buttons, all with a picture. Also one whole frame (two layout passes, pointer
// routing) and the heap allocations it makes once warm (the budget is none): operator
// new is replaced here with a counting one.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "engine/core/Simulation.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/UiRect.h"

#include "AllocCounter.h"

namespace {

struct Widgets {
  std::unique_ptr<eng::Simulation> sim;
  eng::UiModule* ui = nullptr;
  std::vector<eng::vec2> points;  // where the pointer looks, fixed seed

  Widgets() {
    eng::SimulationOptions o;
    o.content = TIDEMAW_CONTENT_DIR;
    sim = std::make_unique<eng::Simulation>(o);
    eng::Scene& scene = sim->scene();
    scene.createObject("Events")->addComponent<eng::EventSystem>();
    eng::GameObject* root = scene.createObject("Canvas");
    root->addComponent<eng::Canvas>();
    for (int p = 0; p < 50; ++p) {
      eng::GameObject* panel = scene.createObject("Panel", root);
      auto* r = panel->addComponent<eng::UiRect>();
      const float col = float(p % 10), row = float(p / 10);
      r->anchorMin = {col / 10, row / 5};
      r->anchorMax = {(col + 1) / 10, (row + 1) / 5};
      r->sizeDelta = {-4, -4};
      panel->addComponent<eng::Image>();
      for (int b = 0; b < 9; ++b) {
        eng::GameObject* button = scene.createObject("Button", panel);
        auto* br = button->addComponent<eng::UiRect>();
        br->anchorMin = {0, b / 9.0f};
        br->anchorMax = {1, (b + 1) / 9.0f};
        br->sizeDelta = {-2, -2};
        button->addComponent<eng::Image>();
        button->addComponent<eng::Button>();
      }
    }
    ui = sim->engine().module<eng::UiModule>();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(0, ui->screenSize().x), y(0, ui->screenSize().y);
    for (int i = 0; i < 64; ++i) points.push_back({x(rng), y(rng)});
    sim->step(3);
  }
};

Widgets& widgets() {
  static Widgets w;
  return w;
}

void BM_UiLayout500(benchmark::State& state) {
  Widgets& w = widgets();
  for (auto _ : state) {
    w.ui->layout();
    benchmark::DoNotOptimize(w.ui->drawList().data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(w.ui->drawList().size()));
}
BENCHMARK(BM_UiLayout500);

void BM_UiHitTest500(benchmark::State& state) {
  Widgets& w = widgets();
  w.ui->layout();
  int handlers = 0;
  for (auto _ : state) {
    for (eng::vec2 p : w.points) handlers += w.ui->hitTest(p).handler != nullptr;
  }
  benchmark::DoNotOptimize(handlers);
  state.SetItemsProcessed(state.iterations() * int64_t(w.points.size()));
}
BENCHMARK(BM_UiHitTest500);

// An idle frame: the pointer neither moves nor presses, so only the draw list is rebuilt.
void BM_UiFrameIdle500(benchmark::State& state) {
  Widgets& w = widgets();
  w.sim->step(2);
  const uint64_t before = bench::allocations.load();
  for (auto _ : state) w.sim->step(1);
  state.counters["allocs/frame"] = double(bench::allocations.load() - before) / double(state.iterations());
}
BENCHMARK(BM_UiFrameIdle500);

// A frame with the pointer pressed and dragged over the widgets.
void BM_UiFrame500(benchmark::State& state) {
  Widgets& w = widgets();
  std::size_t i = 0;
  w.ui->injectPointer(true, w.points[0]);
  w.sim->step(2);
  const uint64_t before = bench::allocations.load();
  for (auto _ : state) {
    w.sim->engine().input().movePointer(w.points[++i % w.points.size()]);
    w.sim->step(1);
  }
  state.counters["allocs/frame"] = double(bench::allocations.load() - before) / double(state.iterations());
  w.ui->injectPointer(false, w.points[0]);
  w.sim->step(1);
}
BENCHMARK(BM_UiFrame500);

}  // namespace

BENCHMARK_MAIN();
