// Instanced vegetation on screen: a patch of bright boxes seen from above, near (the model)
// and far (the far model), culled, faded out and switched off. Offscreen, like the sandbox tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Simulation.h"
#include "engine/desktop/GlWindow.h"
#include "engine/view/RenderModule.h"
#include "engine/view/Vegetation.h"
#include "tests/support/TestKinds.h"

namespace {

constexpr int kPatchW = 160, kPatchH = 90;

// Magenta boxes near, cyan boxes far: the colour on screen says which model was drawn.
constexpr const char* kNear = R"({"parts": [{"name": "Box", "shape": "box", "size": 1, "colour": "#FF00FF", "position": [0, 0.5, 0]}]})";
constexpr const char* kFar = R"({"parts": [{"name": "Box", "shape": "box", "size": 1, "colour": "#00FFFF", "position": [0, 0.5, 0]}]})";
constexpr const char* kScene = R"({"settings": {"render": {"fog": {"mode": "none"}}}, "objects": [
  {"name": "Ground", "position": [-50, 0, -50], "components": [
    {"type": "TerrainCollider", "size": [100, 1, 100], "columns": 2, "rows": 2, "heights": [0, 0, 0, 0]}]},
  {"name": "Eye", "position": [0, 10, 0], "rotation": [90, 0, 0], "components": [{"type": "Camera", "fov": 60}]},
  {"name": "Boxes", "components": [{"type": "Vegetation", "model": "box", "farModel": "box_far", "farDistance": 30,
    "count": 400, "seed": 3, "area": [20, 20], "scale": [1, 1], "randomYaw": false, "colourJitter": 0}]}
]})";

class RenderVegetation : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    eng::WindowOptions o;
    o.width = kPatchW;
    o.height = kPatchH;
    o.hidden = true;
    o.vsync = false;
    std::string error;
    if (!window_.open(o, error)) GTEST_SKIP() << "no GL context here (" << error << ")";
    dir_.write("models/box.json", kNear);
    dir_.write("models/box_far.json", kFar);
    dir_.write("scenes/patch.json", kScene);
    sim_ = std::make_unique<eng::Simulation>(eng::SimulationOptions{dir_.path(), {}});
    sim_->engine().module<eng::RenderModule>()->attach(&window_.renderer());
    ASSERT_TRUE(sim_->load("patch"));
  }
  void TearDown() override {
    if (sim_) sim_->engine().module<eng::RenderModule>()->attach(nullptr);
    sim_.reset();
  }
  struct Counts {
    int magenta = 0, cyan = 0;
  };
  Counts frame() {
    sim_->step(2);
    std::vector<uint8_t> rgba;
    window_.renderer().readPixels(rgba);
    Counts c;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      const int r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
      // Lit box faces; the sky's blue and its sun glow stay out of both.
      c.magenta += r > 140 && b > 140 && g < 60 && std::abs(r - b) < 60;
      c.cyan += g > 140 && b > 140 && r < 60 && std::abs(g - b) < 60;
    }
    return c;
  }
  void eyeAt(float height, float pitch = 90) {
    sim_->find("Eye")->transform().setPosition({0, height, 0});
    sim_->find("Eye")->transform().setEulerAngles({pitch, 0, 0});
  }
  const eng::RenderStats& stats() { return window_.renderer().stats(); }

  test::TempDir dir_;
  eng::GlWindow window_;
  std::unique_ptr<eng::Simulation> sim_;
};

TEST_F(RenderVegetation, NearPlantsShowTheModelAndFarOnesTheFarModel) {
  Counts near = frame();
  EXPECT_GT(near.magenta, kPatchW * kPatchH / 10);
  EXPECT_EQ(near.cyan, 0);
  // From 10 m only part of the patch is in view: the rest is culled chunk by chunk.
  EXPECT_GT(stats().plantsDrawn, 0);
  EXPECT_GT(stats().plantsCulled, 0);
  EXPECT_EQ(stats().plantsDrawn + stats().plantsCulled, 400);

  eyeAt(60);
  Counts far = frame();
  EXPECT_GT(far.cyan, kPatchW * kPatchH / 80);
  EXPECT_EQ(far.magenta, 0);
  EXPECT_EQ(stats().plantsDrawn, 400);
}

TEST_F(RenderVegetation, PlantsOutOfViewOrBeyondTheirDistanceAreNotDrawn) {
  eyeAt(60, -90);  // looking up at the sky
  Counts sky = frame();
  EXPECT_EQ(stats().plantsDrawn, 0);
  EXPECT_EQ(stats().plantsCulled, 400);
  EXPECT_EQ(sky.magenta + sky.cyan, 0);

  eyeAt(60);
  sim_->component<eng::Vegetation>("Boxes")->drawDistance = 40;
  Counts beyond = frame();
  EXPECT_EQ(stats().plantsDrawn, 0);
  EXPECT_EQ(beyond.magenta + beyond.cyan, 0);
}

TEST_F(RenderVegetation, SwitchingTheObjectOffTakesItsPlantsAway) {
  ASSERT_GT(frame().magenta, 0);
  sim_->find("Boxes")->setActive(false);
  EXPECT_EQ(frame().magenta, 0);
  EXPECT_EQ(stats().plantsDrawn, 0);
  sim_->find("Boxes")->setActive(true);
  EXPECT_GT(frame().magenta, 0);
}

}  // namespace
