// Draws the game's icon: a crocodile head seen from the side, low-poly, on a round savanna
// disc, as a 256 x 256 PNG. Shapes, not pixels: the icon is made at build time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <stb/stb_image_write.h>

namespace {

constexpr int kSize = 256;

struct Rgba {
  uint8_t r, g, b, a;
};

struct Canvas {
  std::vector<Rgba> px = std::vector<Rgba>(kSize * kSize, Rgba{0, 0, 0, 0});
  // Paints where inside(x, y) holds, 4x4 samples a pixel for smooth edges.
  template <class F>
  void fill(Rgba c, F inside) {
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy) {
          for (int sx = 0; sx < 4; ++sx) hits += inside((x + (sx + 0.5f) / 4) / kSize, (y + (sy + 0.5f) / 4) / kSize);
        }
        if (hits == 0) continue;
        const float a = float(c.a) / 255 * float(hits) / 16;
        Rgba& d = px[y * kSize + x];
        const float da = float(d.a) / 255, oa = a + da * (1 - a);
        auto mix = [&](uint8_t s, uint8_t t) { return uint8_t(oa > 0 ? (s * a + t * da * (1 - a)) / oa : 0); };
        d = {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), uint8_t(oa * 255)};
      }
    }
  }
};

bool inTriangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
  auto side = [](float px, float py, float qx, float qy, float rx, float ry) { return (qx - px) * (ry - py) - (qy - py) * (rx - px); };
  const float d1 = side(ax, ay, bx, by, x, y), d2 = side(bx, by, cx, cy, x, y), d3 = side(cx, cy, ax, ay, x, y);
  return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tidemaw_icongen OUT.png\n");
    return 2;
  }
  Canvas c;
  auto disc = [](float cx, float cy, float r) { return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }; };
  c.fill({236, 190, 96, 255}, disc(0.5f, 0.5f, 0.48f));                                              // sun-baked ground
  c.fill({120, 170, 210, 255}, [&](float x, float y) { return disc(0.5f, 0.5f, 0.48f)(x, y) && y < 0.52f; });  // sky
  c.fill({70, 130, 170, 255}, [&](float x, float y) { return disc(0.5f, 0.5f, 0.48f)(x, y) && y > 0.66f && y < 0.74f; });  // water
  // The head: snout to the right, jaw open a little, olive with a darker back.
  c.fill({86, 112, 52, 255}, [](float x, float y) { return inTriangle(x, y, 0.16f, 0.42f, 0.90f, 0.52f, 0.16f, 0.62f); });
  c.fill({58, 80, 36, 255}, [](float x, float y) { return inTriangle(x, y, 0.16f, 0.42f, 0.62f, 0.47f, 0.16f, 0.50f); });
  c.fill({112, 138, 64, 255}, [](float x, float y) { return inTriangle(x, y, 0.18f, 0.60f, 0.86f, 0.58f, 0.20f, 0.68f); });  // jaw
  c.fill({245, 240, 220, 255}, [](float x, float y) {
    for (int i = 0; i < 6; ++i) {  // teeth along the gap
      const float t = 0.34f + 0.08f * float(i);
      if (inTriangle(x, y, t, 0.565f, t + 0.04f, 0.565f, t + 0.02f, 0.60f)) return true;
    }
    return false;
  });
  c.fill({250, 210, 60, 255}, disc(0.30f, 0.43f, 0.045f));  // eye
  c.fill({20, 20, 20, 255}, [](float x, float y) { return std::abs(x - 0.30f) < 0.010f && std::abs(y - 0.43f) < 0.035f; });
  if (!stbi_write_png(argv[1], kSize, kSize, 4, c.px.data(), kSize * 4)) {
    std::fprintf(stderr, "tidemaw_icongen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
