// Contact tests (each trigger's overlaps after a step, a placement's obstacle check, overlap
// queries) walk the broadphase trees without Bullet's allocator however deep the trees are:
// Bullet's own walk keeps 64 nodes on the call stack and takes a heap block for a deeper tree
// at every query, so a walking path that happened to meet a deep part of the tree allocated.
#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/core/Simulation.h"
#include "engine/physics/Physics.h"
#include "tests/support/TestKinds.h"

namespace {

std::atomic<bool> g_countingBullet{false};
std::atomic<long> g_bulletBlocks{0};
void* countedBullet(std::size_t n) {
  if (g_countingBullet.load(std::memory_order_relaxed)) g_bulletBlocks.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n);
}
void freeBullet(void* p) { std::free(p); }

// Boxes piled in one place: bounds that all meet make the broadphase tree a long chain, far
// deeper than 64 nodes, and a query there visits every leaf. A trigger over the pile and a
// body resting on it (the trigger's pair side) make a step query it.
std::string pileScene(int boxes) {
  std::ostringstream s;
  s << R"({ "objects": [
    { "name": "Zone", "position": [0, 1, 0], "components": [ { "type": "SphereCollider", "isTrigger": true, "radius": 2 } ] },
    { "name": "Ball", "position": [0, 3, 0], "components": [ { "type": "Rigidbody" }, { "type": "SphereCollider", "radius": 0.5 } ] })";
  for (int i = 0; i < boxes; ++i) {
    s << R"(, { "name": "Box)" << i << R"(", "position": [0, 0, 0], "components": [ { "type": "BoxCollider", "size": [4, 1, 4] } ] })";
  }
  s << "] }";
  return s.str();
}

TEST(PhysicsQueryAllocations, QueriesOverADeepTreeUseNoneOfBulletsAllocator) {
  test::TempDir dir;
  dir.write("scenes/pile.json", pileScene(300));
  eng::SimulationOptions o;
  o.content = dir.path();
  btAlignedAllocSetCustom(countedBullet, freeBullet);
  {
    eng::Simulation sim(o);
    std::string error;
    ASSERT_TRUE(sim.load("pile", &error)) << error;
    sim.step(60);  // the ball comes to rest on the pile, in the trigger
    g_bulletBlocks = 0;
    g_countingBullet = true;
    sim.step(60);
    const std::size_t seen = eng::Physics::overlapSphere({0, 0.5f, 0}, 1).size();
    g_countingBullet = false;
    EXPECT_EQ(seen, 301u) << "the pile and the ball";
    EXPECT_EQ(g_bulletBlocks.load(), 0) << "Bullet's allocations in 60 steps and a query over 300 boxes in one place";
  }
  btAlignedAllocSetCustom(std::malloc, std::free);
}

}  // namespace
