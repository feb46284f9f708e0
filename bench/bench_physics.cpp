// The physics step with animal-sized capsules on a heightfield: 500 and 2,000 of them, at
// rest and walking by direct transform moves (as the game's animals do). Global operator
// new and Bullet's allocator are counted, so each run also reports the heap allocations of
// one step (the budget is none in a steady frame).
#include <benchmark/benchmark.h>

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "Hills.h"
#include "engine/core/Describe.h"
#include "engine/core/Simulation.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/TerrainCollider.h"

namespace {

void* countedBullet(size_t size) { return bench::countedOrThrow(size, 0); }
void freeBullet(void* p) { std::free(p); }

// Before any Bullet object exists.
[[maybe_unused]] const bool g_bulletCounted = [] {
  btAlignedAllocSetCustom(countedBullet, freeBullet);
  return true;
}();

}  // namespace


namespace {

// Walks forward and turns slowly, moving its transform directly each step.
class BenchPhysicsWalker : public eng::Component {
 public:
  float speed = 2, turn = 15;
  void fixedUpdate() override {
    const float dt = eng::Time::deltaTime();
    transform().rotate({0, turn * dt, 0}, eng::Space::World);
    transform().translate(transform().forward() * speed * dt, eng::Space::World);
  }
};

}  // namespace

TIDEMAW_COMPONENT(BenchPhysicsWalker) {
  d.field("speed", &BenchPhysicsWalker::speed);
  d.field("turn", &BenchPhysicsWalker::turn);
}

namespace {

namespace fs = std::filesystem;

struct Savanna {
  fs::path dir;
  std::unique_ptr<eng::Simulation> sim;
  eng::PhysicsModule* physics = nullptr;

  enum Kind { Resting, Walking, KinematicWalking };
  Savanna(int count, Kind kind) {
    const bool walking = kind != Resting;
    dir = fs::temp_directory_path() / ("tidemaw-bench-physics-" + std::to_string(count) + "-" + std::to_string(int(kind)));
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "terrain");
    std::ofstream(dir / "layers.json") << R"({"layers": ["Default", "Ground", "Animal"]})";
    std::ofstream(dir / "terrain" / "hills.json") << bench::rollingHillsJson();
    std::ofstream(dir / "scenes" / "savanna.json") << R"({"objects": [{"name": "Ground", "layer": "Ground",
        "position": [-160, 0, -160],
        "components": [{"type": "TerrainCollider", "terrain": "hills", "size": [320, 8, 320]}]}]})";
    eng::SimulationOptions o;
    o.content = dir;
    sim = std::make_unique<eng::Simulation>(o);
    if (!sim->load("savanna")) std::abort();
    physics = eng::PhysicsModule::current();
    auto* ground = sim->component<eng::TerrainCollider>("Ground");
    // One animal per 5 x 5 m: the herd's area grows with its size, its density does not.
    const int side = int(std::ceil(std::sqrt(double(count))));
    for (int i = 0; i < count; ++i) {
      const float x = (float(i % side) - side * 0.5f) * 5, z = (float(i / side) - side * 0.5f) * 5;
      eng::GameObject* go = sim->scene().createObject("Animal " + std::to_string(i));
      go->setLayer(2);
      go->transform().setPosition({x, ground->heightAt({x, 0, z}) + 1.5f, z});
      go->transform().setEulerAngles({0, float((i * 47) % 360), 0});
      auto* rb = go->addComponent<eng::Rigidbody>();
      rb->mass = 150;
      rb->freezeRotationX = rb->freezeRotationZ = true;
      rb->isKinematic = kind == KinematicWalking;
      auto* body = go->addComponent<eng::CapsuleCollider>();
      body->radius = 0.5f;
      body->height = 2.2f;
      body->direction = eng::CapsuleAxis::Z;
      if (walking) go->addComponent<BenchPhysicsWalker>()->turn = float(5 + i % 20);
    }
    sim->step(150);  // landed; scratch lists at their size
  }
  ~Savanna() {
    sim.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void run(benchmark::State& state, Savanna::Kind kind) {
  Savanna s(int(state.range(0)), kind);
  const uint64_t before = bench::allocations.load();
  for (auto _ : state) s.sim->step(1);  // one frame of 0.02 s: one physics step
  const auto stats = s.physics->stats();
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["allocs/step"] = benchmark::Counter(double(bench::allocations.load() - before) / double(state.iterations()));
  state.counters["bodies"] = stats.bodies;
  state.counters["touching"] = stats.touching;
  state.counters["awake"] = stats.awake;
}

void BM_PhysicsStepResting(benchmark::State& state) { run(state, Savanna::Resting); }
BENCHMARK(BM_PhysicsStepResting)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepWalking(benchmark::State& state) { run(state, Savanna::Walking); }
BENCHMARK(BM_PhysicsStepWalking)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The same walkers as kinematic bodies: they meet each other and triggers, not the ground.
void BM_PhysicsStepKinematicWalking(benchmark::State& state) { run(state, Savanna::KinematicWalking); }
BENCHMARK(BM_PhysicsStepKinematicWalking)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
