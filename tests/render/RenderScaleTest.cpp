// The automatic 3D view scale: it finds a size that fits the 60 Hz budget and comes back up
// when there is room, with vsync (where headroom cannot be seen) by trying a step now and then.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/RenderScale.h"

namespace {

using Governor = eng::RenderScaleGovernor;

// A frame whose pixel share grows with the square of the scale, like a software rasteriser's.
double frameTime(float scale, double fixed, double pixelsAtFull, bool vsync) {
  const double t = fixed + pixelsAtFull * double(scale) * double(scale);
  if (!vsync) return t;
  // Waiting for the display: whole refreshes.
  const double refresh = Governor::kBudget;
  return refresh * std::ceil(t / refresh - 1e-9);
}

void run(Governor& g, int frames, double fixed, double pixels, bool vsync) {
  for (int i = 0; i < frames; ++i) g.frame(frameTime(g.scale(), fixed, pixels, vsync));
}

TEST(RenderScale, FindsAFittingSizeAndComesBackWhenThereIsRoom) {
  Governor g;
  run(g, 400, 0.004, 0.024, false);  // 28 ms at full size
  EXPECT_LT(g.scale(), 1.0f);
  EXPECT_GE(g.scale(), 0.5f);
  EXPECT_LE(frameTime(g.scale(), 0.004, 0.024, false), 0.92 * Governor::kBudget) << "at " << g.scale();
  EXPECT_GT(frameTime(g.scale() + 2 * Governor::kStep, 0.004, 0.024, false), 0.92 * Governor::kBudget)
      << "not much smaller than needed: " << g.scale();
  run(g, 600, 0.002, 0.006, false);  // the load went away
  EXPECT_EQ(g.scale(), 1.0f);
}

TEST(RenderScale, SettlesWithinAFewWindows) {
  // 40 and 51 ms at full size (the menu, a crowd on two llvmpipe threads): 0.55 and 0.5 fit.
  for (double pixels : {0.037, 0.048}) {
    Governor g;
    run(g, 3 * Governor::kWindow, 0.003, pixels, false);
    EXPECT_LE(frameTime(g.scale(), 0.003, pixels, false), 0.92 * Governor::kBudget) << "at " << g.scale();
    EXPECT_GE(g.scale(), 0.5f);
  }
}

TEST(RenderScale, ALoadNearTheLineSettlesInsteadOfSeesawing) {
  // Frames that fit at one size and sometimes miss at the next, with the noise of a busy
  // machine (up to a fifth either way): the scale may try the next size, but ever more rarely.
  struct Case {
    double fixed, pixels;
  } cases[] = {{0.004, 0.030}, {0.002, 0.040}, {0.006, 0.016}};
  for (const Case& c : cases) {
    Governor g;
    unsigned seed = 12345;
    auto noisy = [&](float scale) {
      seed = seed * 1103515245u + 12345u;
      const double jitter = 0.8 + 0.4 * double((seed >> 8) & 0xffff) / 65535.0;
      return frameTime(scale, c.fixed, c.pixels, false) * jitter;
    };
    for (int i = 0; i < 600; ++i) g.frame(noisy(g.scale()));  // settled
    int changes = 0;
    float last = g.scale();
    for (int i = 0; i < 60 * 120; ++i) {  // two minutes
      g.frame(noisy(g.scale()));
      if (g.scale() != last) ++changes, last = g.scale();
    }
    EXPECT_LE(changes, 12) << "fixed " << c.fixed << " pixels " << c.pixels;
  }
}

TEST(RenderScale, NeverGoesBelowHalfAndIgnoresStalls) {
  Governor g;
  run(g, 400, 0.05, 0.05, false);  // hopeless: 100 ms at any size
  EXPECT_FLOAT_EQ(g.scale(), 0.5f);
  Governor h;
  for (int i = 0; i < 200; ++i) h.frame(i % 10 == 0 ? 2.0 : 0.010);  // loads and breakpoints now and then
  EXPECT_EQ(h.scale(), 1.0f) << "a stall says nothing about the renderer";
}

TEST(RenderScale, WithVsyncItTriesAStepUpNowAndThenAndBacksOff) {
  Governor g;
  g.setVsync(true);
  run(g, 300, 0.004, 0.020, true);  // 24 ms at full size: every other refresh
  const float fitted = g.scale();
  ASSERT_LT(fitted, 1.0f);
  EXPECT_LE(frameTime(fitted, 0.004, 0.020, false), Governor::kBudget);
  // At 60 Hz it looks the same with room or without; a step up is tried after a quiet while.
  int changes = 0;
  float last = g.scale();
  for (int i = 0; i < 60 * 60; ++i) {
    g.frame(frameTime(g.scale(), 0.004, 0.020, true));
    if (g.scale() != last) ++changes, last = g.scale();
  }
  EXPECT_GT(changes, 0) << "it tried";
  EXPECT_LE(changes, 2 * 6) << "tries back off: 4, 8, 16, 32 s apart";
  EXPECT_LE(frameTime(g.scale(), 0.004, 0.020, false), Governor::kBudget * 1.05);
  // Room appears: the tries succeed and it climbs back.
  run(g, 60 * 400, 0.002, 0.004, true);
  EXPECT_EQ(g.scale(), 1.0f);
}

}  // namespace
