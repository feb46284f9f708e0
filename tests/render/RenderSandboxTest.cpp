// Draws the sandbox scene offscreen and reads the picture back. Uses SDL's offscreen video
// (EGL, no display) unless SDL_VIDEODRIVER says otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <stb_image.h>

#include "engine/core/Simulation.h"
#include "engine/core/Time.h"
#include "engine/desktop/GlWindow.h"
#include "engine/view/FollowCamera.h"
#include "engine/view/RenderModule.h"
#include "tests/support/TestKinds.h"

namespace {

constexpr int kW = 320, kH = 180;

struct Mean {
  double r = 0, g = 0, b = 0;
  double luma() const { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }
};

// Mean colour over rows [y0, y1) and columns [x0, x1).
Mean mean(const std::vector<uint8_t>& rgba, int width, int x0, int x1, int y0, int y1) {
  Mean m;
  double n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
      m.r += p[0];
      m.g += p[1];
      m.b += p[2];
      n += 1;
    }
  }
  m.r /= n;
  m.g /= n;
  m.b /= n;
  return m;
}

// The sky band between the HUD panel and the horizon is blue above all, the lower left is
// grass (green over blue), and columns [x0, x1) of the "Pause" button have its #3C8DBC.
void expectSkyGroundAndPause(const std::vector<uint8_t>& rgba, int x0, int x1) {
  const Mean sky = mean(rgba, kW, 100, kW, 0, 20);
  EXPECT_GT(sky.b, 170);
  EXPECT_GT(sky.b, sky.r + 30);
  const Mean ground = mean(rgba, kW, 0, 80, kH - 40, kH);
  EXPECT_GT(ground.g, 100);
  EXPECT_GT(ground.g, ground.b + 40);
  const Mean button = mean(rgba, kW, x0, x1, kH - 18, kH - 8);
  EXPECT_NEAR(button.r, 0x3C, 12);
  EXPECT_NEAR(button.g, 0x8D, 12);
  EXPECT_NEAR(button.b, 0xBC, 12);
}

class RenderSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    eng::WindowOptions o;
    o.width = kW;
    o.height = kH;
    o.hidden = true;
    o.vsync = false;
    std::string error;
    if (!window_.open(o, error)) GTEST_SKIP() << "no GL context here (" << error << ")";
    sim_ = std::make_unique<eng::Simulation>(eng::SimulationOptions{TIDEMAW_CONTENT_DIR, {}});
    sim_->engine().module<eng::RenderModule>()->attach(&window_.renderer());
    int pw, ph, dw, dh;
    window_.sizes(pw, ph, dw, dh);
    ASSERT_EQ(dw, kW);  // the offscreen driver has no HiDPI scaling
    ASSERT_TRUE(sim_->load("sandbox"));
  }
  void TearDown() override {
    if (sim_) sim_->engine().module<eng::RenderModule>()->attach(nullptr);
    sim_.reset();
  }
  std::vector<uint8_t> frame() {
    sim_->step(2);
    std::vector<uint8_t> rgba;
    window_.renderer().readPixels(rgba);
    return rgba;
  }

  eng::GlWindow window_;
  std::unique_ptr<eng::Simulation> sim_;
};

TEST_F(RenderSandbox, DaySkyOverGroundAndModelsAndHud) {
  const auto rgba = frame();
  ASSERT_EQ(rgba.size(), std::size_t(kW) * kH * 4);
  // The "Pause" button (45 x 14 px here, 6 px in from the corner): its left end, clear of the
  // label.
  expectSkyGroundAndPause(rgba, kW - 49, kW - 43);
  // Models were drawn, and some parts were off screen and skipped.
  EXPECT_GT(window_.renderer().stats().partsDrawn, 20);
  EXPECT_GT(window_.renderer().stats().partsCulled, 0) << "partsDrawn " << window_.renderer().stats().partsDrawn;
  EXPECT_GT(window_.renderer().stats().triangles, 5000u);
  // The savanna's grass, bushes, rocks and trees, and some of them out of sight.
  EXPECT_GT(window_.renderer().stats().plantsDrawn, 300);
  EXPECT_GT(window_.renderer().stats().plantsCulled, 1000);
}

// The 3D view at half the size goes through its own target and is stretched onto the window
// (which has no depth buffer); the HUD is drawn over it at the full size, its edges sharp.
TEST_F(RenderSandbox, AHalfSizeViewIsStretchedUnderAFullSizeHud) {
  window_.renderer().setOptions({eng::GraphicsQuality::high, 0.5f}, false);
  const auto rgba = frame();
  EXPECT_FLOAT_EQ(window_.renderer().stats().renderScale, 0.5f);
  // The "Pause" button's first column of pixels already has its full colour (the grass beside
  // it is about (161, 174, 84)): the HUD is not stretched with the view.
  expectSkyGroundAndPause(rgba, kW - 51, kW - 50);
}

TEST_F(RenderSandbox, TurningTheCameraAwayCullsEveryPart) {
  frame();
  const int drawn = window_.renderer().stats().partsDrawn;
  // Straight up at the sky: no model part can be in view. The follow camera would turn it back.
  sim_->component<eng::FollowCamera>("MainCamera")->setEnabled(false);
  sim_->find("MainCamera")->transform().setEulerAngles({-90, 0, 0});
  const auto rgba = frame();
  EXPECT_EQ(window_.renderer().stats().partsDrawn, 0);
  EXPECT_GE(window_.renderer().stats().partsCulled, drawn);
  EXPECT_EQ(window_.renderer().stats().plantsDrawn, 0);
  const Mean all = mean(rgba, kW, 100, kW, 20, kH - 30);
  EXPECT_GT(all.b, all.g);  // sky fills the frame
}

TEST_F(RenderSandbox, ShadowsDarkenTheGroundOnlyWhereSomethingStands) {
  // The sandbox's animals walk and breathe: hold game time so both pictures show one pose.
  frame();
  eng::Time::setTimeScale(0);
  const auto shadowed = frame();
  sim_->engine().module<eng::RenderModule>()->settings().shadows = false;
  const auto plain = frame();
  // Count pixels the shadow pass made clearly darker: some, but a small part of the frame.
  int darker = 0, lighter = 0;
  for (std::size_t i = 0; i < plain.size(); i += 4) {
    const int d = int(plain[i + 1]) - int(shadowed[i + 1]);
    darker += d > 20;
    lighter += d < -20;
  }
  EXPECT_GT(darker, 20);
  EXPECT_LT(darker, kW * kH / 10);
  EXPECT_EQ(lighter, 0);
  eng::Time::setTimeScale(1);
}

TEST_F(RenderSandbox, NightIsDarkerThanDay) {
  const auto day = frame();
  ASSERT_TRUE(sim_->engine().module<eng::RenderModule>()->setSky("night"));
  const auto night = frame();
  const Mean daySky = mean(day, kW, 100, kW, 0, 20), nightSky = mean(night, kW, 100, kW, 0, 20);
  const Mean dayGround = mean(day, kW, 0, 80, kH - 40, kH), nightGround = mean(night, kW, 0, 80, kH - 40, kH);
  EXPECT_LT(nightSky.luma(), daySky.luma() * 0.4);
  EXPECT_LT(nightGround.luma(), dayGround.luma() * 0.5);
  EXPECT_GT(nightGround.luma(), 2);  // dark, not black: the terrain still shows
}

TEST(RenderScreenshot, CommandLineWritesAPngOfTheAskedSize) {
  test::TempDir dir;
  const auto png = dir.path() / "shot.png";
  const std::string cmd = std::string("SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} '") + TIDEMAW_BINARY +
                          "' --screenshot '" + png.string() + "' --frames 3 --scene sandbox --size 160x90 --data-dir '" +
                          (dir.path() / "data").string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_EQ(status, 0) << cmd;
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = stbi_load(png.string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 90);
  // Blue sky at the top right, whatever the HUD does in the corner on the left.
  const unsigned char* top = pixels + (2 * 160 + 150) * 4;
  EXPECT_GT(int(top[2]), int(top[0]));
  stbi_image_free(pixels);
}

}  // namespace

namespace {

TEST(RenderScreenshot, UnwritablePathOrUnknownSceneFailsWithOneMessage) {
  test::TempDir dir;
  struct Case {
    std::string out, scene, message;
  } cases[] = {
      {(dir.path() / "no" / "such" / "folder.png").string(), "sandbox", "cannot write"},
      {(dir.path() / "shot.png").string(), "nowhere", "nowhere"},
  };
  for (const Case& c : cases) {
    const auto log = dir.path() / "out.txt";
    const std::string cmd = std::string("SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} '") + TIDEMAW_BINARY + "' --screenshot '" +
                            c.out + "' --frames 1 --scene " + c.scene + " --size 96x64 --data-dir '" +
                            (dir.path() / "data").string() + "' > '" + log.string() + "' 2>&1";
    EXPECT_NE(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
  }
}

}  // namespace
