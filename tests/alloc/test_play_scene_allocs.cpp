// The shipped play scene allocates nothing from the heap while the crocodile walks, once it is
// warmed up: pools are filled to what the spawners can have out, models and animators are
// built and physics records made as objects are loaded or copied, and lists have their room.
// This program counts every operator new, and Bullet's own allocator (physics records kept
// for the next time in, its step arrays given room at load); BM_PlaySceneWalking (bench/)
// gives the figures.
#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "engine/core/Simulation.h"
#include "engine/core/Time.h"
#include "engine/platform/InputScript.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/BotController.h"
#include "tests/support/TestKinds.h"
#include "tests/support/Walk.h"

// GCC sees the replaced pair as new vs free and warns; they do match here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
std::atomic<long> g_bulletAllocations{0};
void* bulletAlloc(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_bulletAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n);
}
void bulletFree(void* p) { std::free(p); }
}  // namespace

namespace {
void* counted(std::size_t n) noexcept {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* countedOrThrow(std::size_t n) {
  if (void* p = counted(n)) return p;
  throw std::bad_alloc();
}
}  // namespace

// Every form that pairs with the plain deletes below (the aligned ones keep the library's own
// pair): a buffer from nothrow new (std::stable_sort's) is freed by plain delete.
void* operator new(std::size_t n) { return countedOrThrow(n); }
void* operator new[](std::size_t n) { return countedOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

TEST(PlaySceneAllocations, WalkingAndTurningAllocatesNothingAfterTheWarmUp) {
  constexpr int kWarmup = 600, kFrames = 3000;  // 10 s, then 50 s at 60 Hz
  test::LogCapture logs;
  btAlignedAllocSetCustom(bulletAlloc, bulletFree);
  StaticData::ResetRunState();
  eng::SimulationOptions o;
  o.content = TIDEMAW_CONTENT_DIR;
  o.seed = 1;
  o.dt = 1.0f / 60;
  eng::Simulation sim(o);
  test::walkingSave();
  std::string error;
  ASSERT_TRUE(sim.load(MainConroller::kPlayScene, &error)) << error;
  auto parsed = eng::InputScript::parse(test::walkScript(eng::Time::frameCount(), kWarmup + kFrames), "walk");
  ASSERT_TRUE(parsed) << parsed.error;
  sim.engine().setInputScript(std::move(parsed.script));
  PlayerController* player = sim.component<PlayerController>("Player");
  ASSERT_NE(player, nullptr);
  sim.step(kWarmup);

  int spawns = 0;
  BotController::Instance->OnSpawn.add([&](NPCBehaviour*) { ++spawns; });
  const eng::vec3 start = player->position();
  float walked = 0;
  eng::vec3 last = start;
  g_allocations = 0;
  g_bulletAllocations = 0;
  g_counting = true;
  for (int i = 0; i < kFrames; ++i) {
    sim.step(1);
    const eng::vec3 p = player->position();
    walked += std::hypot(p.x - last.x, p.z - last.z);
    last = p;
  }
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0) << "heap allocations in " << kFrames << " walking frames";
  EXPECT_EQ(g_bulletAllocations.load(), 0) << "Bullet's allocations in " << kFrames << " walking frames";
  // A run that stopped (dead, paused, stuck) or met no animals would allocate nothing too.
  EXPECT_EQ(eng::Time::timeScale(), 1.0f);
  EXPECT_GT(walked, 0.8f * 6 * kFrames / 60) << "walked most of the way at 6 m/s";
  EXPECT_GT(spawns, 10) << "animals came and went as it walked";
}

}  // namespace
