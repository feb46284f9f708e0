// Whole frames at 1280 x 720 on the machine's GL (llvmpipe here): the sandbox's default view,
// the play scene's first view, and stress views: the sandbox with 200 more animals in front of
// the camera, and with 5,000 more plants among them. Needs a GL context; uses SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise.
//
// BM_RenderMenu, BM_RenderPlay and BM_RenderPlayCrowd200 are the menu, the play scene (the
// tutorial done) and the play scene with 200 animals in view, drawn as a player's default
// settings draw them: high quality, the 3D view's scale chosen from the frame times (given 150
// frames to settle before the timing starts; render_scale is where it ended, scale_changes how
// often it moved while timed). The same cases
// with /quality:Q/scale:S fix both. They run in the LP_NUM_THREADS=2 pass only.
//
// Each frame ends with glFinish: the offscreen driver's swap does not wait for the picture, so
// without it a frame would be timed before llvmpipe drew it. all_threads_ms is the CPU time of
// the whole process (llvmpipe's threads too) per frame, which a busy machine disturbs far less
// than the wall clock.
//
// llvmpipe reads LP_NUM_THREADS once, when the driver starts. Without it in the environment the
// program runs the benchmarks with llvmpipe's own thread count, then runs itself again with
// LP_NUM_THREADS=2 (a two-core machine); the benchmark names carry the count. Set the variable
// for one pass only (and one JSON document with --benchmark_format=json).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Simulation.h"
#include "engine/core/Transform.h"
#include "engine/desktop/GlWindow.h"
#include "engine/model/Model.h"
#include "engine/model/ModelModule.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/render/GlFunctions.h"
#include "engine/view/Camera.h"
#include "engine/view/RenderModule.h"
#include "engine/view/Vegetation.h"
#include "tests/support/Progress.h"

namespace {

struct Sandbox {
  eng::GlWindow window;
  std::unique_ptr<eng::Simulation> sim;
  std::string error;

  enum class Extra { none, animals, animalsAndPlants };

  explicit Sandbox(Extra extra, const char* scene = "sandbox", const eng::GraphicsOptions* graphics = nullptr) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    eng::WindowOptions o;
    o.hidden = true;
    o.vsync = false;
    if (!window.open(o, error)) return;
    sim = std::make_unique<eng::Simulation>(eng::SimulationOptions{TIDEMAW_CONTENT_DIR, {}});
    sim->engine().module<eng::RenderModule>()->attach(&window.renderer());
    if (graphics) window.renderer().setOptions(*graphics, false);
    test::completeTutorial();  // the play scene as a player sees it after the first time
    if (!sim->load(scene, &error)) {
      sim.reset();
      return;
    }
    sim->step(5);  // the follow camera settles behind the player
    if (extra != Extra::none) addCrowd(extra == Extra::animalsAndPlants);
    sim->step(2);
  }
  ~Sandbox() {
    if (sim) sim->engine().module<eng::RenderModule>()->attach(nullptr);
  }

  // 200 animals on the ground in rows 10 to 48 m ahead of the camera, fanned out to fill the
  // view, and plants in front of them.
  void addCrowd(bool withPlants) {
    // The live camera (the play scene's is not named "MainCamera").
    eng::Camera* camera = sim->engine().module<eng::RenderModule>()->camera();
    eng::GameObject* named = sim->find("MainCamera");
    if (!camera && !named) return;
    const eng::Transform& eye = camera ? camera->transform() : named->transform();
    eng::vec3 ahead = eye.rotation() * eng::vec3(0, 0, 1);
    ahead.y = 0;
    ahead = glm::normalize(ahead);
    const eng::vec3 side(ahead.z, 0, -ahead.x);
    const eng::vec3 base = eye.position();
    const float yaw = glm::degrees(std::atan2(ahead.x, ahead.z));
    auto* ground = sim->scene().findComponent<eng::TerrainCollider>();
    auto onGround = [&](eng::vec3 p) {
      p.y = ground ? ground->heightAt(p) : 0;
      return p;
    };
    const char* animals[] = {"zebra", "boar", "wolf", "lion"};
    auto* models = sim->engine().module<eng::ModelModule>();
    for (int i = 0; i < 200; ++i) {
      const int row = i / 20, col = i % 20;
      const float d = 10 + float(row) * 4.2f, across = (float(col) - 9.5f) / 9.5f * d * 0.75f;
      eng::GameObject* go = sim->scene().createObject("Herd " + std::to_string(i));
      go->setActive(false);
      go->transform().setPosition(onGround(base + ahead * d + side * across));
      go->transform().setEulerAngles({0, yaw + float(i * 37 % 360), 0});
      auto* m = go->addComponent<eng::Model>();
      m->model.name = animals[i % 4];
      m->model.ptr = models->library().get(m->model.name, error);
      go->setActive(true);
    }
    if (!withPlants) return;
    // 5,000 plants of the sandbox's kinds, without their draw distance so all of them count.
    struct Kind {
      const char *model, *far;
      float farDistance;
      int count;
    } kinds[] = {{"grass", "grass_far", 18, 3200}, {"bush", "bush_far", 30, 1000}, {"rock", "", 0, 550}, {"acacia", "acacia_far", 50, 250}};
    int seed = 900;
    for (const Kind& k : kinds) {
      eng::GameObject* go = sim->scene().createObject(std::string("Stress ") + k.model);
      go->setActive(false);
      go->transform().setPosition(base + ahead * 40.0f);
      go->transform().setEulerAngles({0, yaw, 0});
      auto* v = go->addComponent<eng::Vegetation>();
      v->model.ptr = models->library().get(k.model, error);
      if (*k.far) v->farModel.ptr = models->library().get(k.far, error);
      v->farDistance = k.farDistance;
      v->count = k.count;
      v->seed = seed++;
      v->area = {56, 56};  // 12 to 68 m ahead
      go->setActive(true);
    }
  }
};

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void run(benchmark::State& state, Sandbox::Extra extra, const char* scene = "sandbox",
         const eng::GraphicsOptions* graphics = nullptr) {
  Sandbox s(extra, scene, graphics);
  if (!s.sim) {
    state.SkipWithError(("no sandbox: " + s.error).c_str());
    return;
  }
  if (graphics) {
    for (int i = 0; i < 150; ++i) {
      s.sim->step(1);
      s.window.swap();
      eng::gl::Finish();
    }
  }
  const double cpu0 = processCpuSeconds(), main0 = threadCpuSeconds();
  int scaleChanges = 0;
  float scale = s.window.renderer().stats().renderScale;
  for (auto _ : state) {
    s.sim->step(1);  // the frame, its render included
    s.window.swap();
    eng::gl::Finish();
    const float now = s.window.renderer().stats().renderScale;
    scaleChanges += now != scale;
    scale = now;
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  const double frames = double(state.iterations());
  state.counters["all_threads_ms"] = (processCpuSeconds() - cpu0) * 1000 / frames;
  state.counters["main_thread_ms"] = (threadCpuSeconds() - main0) * 1000 / frames;

  const eng::RenderStats& st = s.window.renderer().stats();
  state.counters["triangles"] = double(st.triangles);
  state.counters["shadow_tris"] = double(st.shadowTriangles);
  state.counters["parts"] = st.partsDrawn;
  state.counters["plants"] = st.plantsDrawn;
  state.counters["draws"] = st.drawCalls;
  state.counters["render_scale"] = st.renderScale;
  state.counters["scale_changes"] = scaleChanges;  // while timed: the automatic scale had settled when 0
  state.counters["low_detail_parts"] = st.lowDetailParts;
}

}  // namespace

int main(int argc, char** argv) {
  // Video stays up between the cases: starting SDL's X11 driver over and over fails now and then.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  const std::vector<char*> original(argv, argv + argc + 1);
  const char* threads = std::getenv("LP_NUM_THREADS");
  const std::string suffix = std::string("/lp_threads:") + (threads ? threads : "default");
  using Extra = Sandbox::Extra;
  const struct {
    const char* name;
    Extra extra;
    const char* scene;
  } cases[] = {
      {"BM_SandboxFrame", Extra::none, "sandbox"},
      {"BM_PlaySceneFrame", Extra::none, "Zividav Azorazi"},
      {"BM_Crowd200", Extra::animals, "sandbox"},
      {"BM_Crowd200Plants5000", Extra::animalsAndPlants, "sandbox"},
  };
  for (const auto& c : cases) {
    benchmark::RegisterBenchmark((c.name + suffix).c_str(), [c](benchmark::State& s) { run(s, c.extra, c.scene); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2);
  }
  // The goals' cases: a player's settings, two llvmpipe threads.
  if (threads && std::string(threads) == "2") {
    const struct {
      const char* name;
      Extra extra;
      const char* scene;
    } play[] = {
        {"BM_RenderMenu", Extra::none, "menu"},
        {"BM_RenderPlay", Extra::none, "Zividav Azorazi"},
        {"BM_RenderPlayCrowd200", Extra::animals, "Zividav Azorazi"},
    };
    static std::vector<eng::GraphicsOptions> fixed;
    fixed.push_back({});  // the player's default: high, automatic scale
    for (eng::GraphicsQuality q : {eng::GraphicsQuality::low, eng::GraphicsQuality::medium, eng::GraphicsQuality::high}) {
      for (float scale : {1.0f, 0.75f, 0.5f}) fixed.push_back({q, scale});
    }
    for (const auto& c : play) {
      for (const eng::GraphicsOptions& g : fixed) {
        char label[64];
        std::snprintf(label, sizeof label, "/quality:%s/scale:%.2f", eng::qualityName(g.quality), double(g.renderScale));
        const std::string name = c.name + std::string(g.renderScale == 0 ? "" : label);
        const eng::GraphicsOptions* opts = &g;
        benchmark::RegisterBenchmark(name.c_str(), [c, opts](benchmark::State& s) { run(s, c.extra, c.scene, opts); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2);
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!threads) {
    std::cout.flush();
    std::fflush(stdout);
    setenv("LP_NUM_THREADS", "2", 1);
    execv("/proc/self/exe", original.data());
  }
  return 0;
}
