// The view module tells the engine what the first live camera sees as each frame ends, and
// forgets it with the camera and with the scene.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Simulation.h"
#include "engine/core/ViewHint.h"
#include "tests/support/TestKinds.h"

TEST(ViewHint, FollowsTheFirstLiveCamera) {
  test::TempDir dir;
  dir.write("scenes/view.json", R"({ "objects": [
    { "name": "Cam", "position": [0, 2, 0], "components": [ { "type": "Camera", "fov": 60 } ] } ] })");
  dir.write("scenes/empty.json", R"({ "objects": [] })");
  eng::SimulationOptions o;
  o.content = dir.path();
  auto sim = std::make_unique<eng::Simulation>(o);
  std::string error;
  ASSERT_TRUE(sim->load("view", &error)) << error;
  sim->step(1);
  const eng::ViewHint& h = eng::viewHint();
  ASSERT_TRUE(h.valid);
  EXPECT_TRUE(h.mayShow({0, 2, 300}, 1)) << "ahead of the camera (+Z)";
  EXPECT_FALSE(h.mayShow({0, 2, -300}, 1)) << "behind it";

  sim->find("Cam")->transform().setEulerAngles({0, 180, 0});
  sim->step(1);
  EXPECT_TRUE(h.mayShow({0, 2, -300}, 1)) << "turned round";

  sim->find("Cam")->setActive(false);
  sim->step(1);
  EXPECT_FALSE(h.valid) << "no camera: nothing is out of view";
  sim->find("Cam")->setActive(true);
  sim->step(1);
  ASSERT_TRUE(h.valid);
  ASSERT_TRUE(sim->load("empty", &error)) << error;
  EXPECT_FALSE(h.valid) << "a new scene starts without the old one's view";
}
