// Draws the HUD's sprite sheet: round buttons, the joystick, stat and action icons, the bars
// over the animals. Shapes, not pixels, so the sheet is remade from this file alone:
//
//   tidemaw_spritegen OUT_DIR           writes OUT_DIR/hud.png and hud.json, levels.png and levels.json
//   tidemaw_spritegen --check DIR       fails when a sheet there is not this one (a test)
//
// Icons are white on transparent so an Image's colour tints them; the animals' bar pieces carry
// their colours in the picture, because their code only ever sets the alpha.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace {

// Both sheets share this size. Painting does not clip, so every cell must lie inside it.
constexpr int kWidth = 512, kHeight = 256;

// Straight alpha, not premultiplied: the colour of a half-covered pixel stays at full strength and
// only a drops.
struct Rgba {
  float r, g, b, a;
};

using Shape = std::function<bool(float, float)>;  // inside test, in a cell's 0..1 square (y down)

struct Sheet {
  // Empty pixels are white with zero alpha, so filtering across an icon's edge does not pull in a
  // dark fringe.
  std::vector<Rgba> px = std::vector<Rgba>(std::size_t(kWidth) * kHeight, Rgba{1, 1, 1, 0});

  // Paints a shape over a cell with 4 x 4 samples a pixel. `erase` cuts the shape out instead.
  void paint(int x0, int y0, int w, int h, Rgba c, const Shape& inside, bool erase = false) {
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy) {
          for (int sx = 0; sx < 4; ++sx) {
            hits += inside((float(x - x0) + (float(sx) + 0.5f) / 4) / float(w), (float(y - y0) + (float(sy) + 0.5f) / 4) / float(h));
          }
        }
        if (hits == 0) continue;
        Rgba& d = px[std::size_t(y) * kWidth + x];
        const float cover = float(hits) / 16;
        if (erase) {
          // Only the alpha is scaled; the colour underneath stays. An erase therefore has to
          // follow the paint it cuts into.
          d.a *= 1 - cover;
          continue;
        }
        // The usual "over" blend. An alpha of 0.7 on top of 0.28 gives 0.7 + 0.28 * 0.3 = 0.784,
        // and the colours are averaged by their share of that result. On an empty pixel the new
        // colour is taken as it is.
        const float a = c.a * cover, oa = a + d.a * (1 - a);
        auto mix = [&](float s, float t) { return oa > 0 ? (s * a + t * d.a * (1 - a)) / oa : s; };
        d = {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), oa};
      }
    }
  }

  // Rounds to the nearest step, so 0.28 becomes 71. Both the writer and the comparison go through
  // here, so they agree on the rounding.
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> bytes(px.size() * 4);
    for (std::size_t i = 0; i < px.size(); ++i) {
      const Rgba& p = px[i];
      bytes[i * 4 + 0] = uint8_t(std::lround(std::clamp(p.r, 0.0f, 1.0f) * 255));
      bytes[i * 4 + 1] = uint8_t(std::lround(std::clamp(p.g, 0.0f, 1.0f) * 255));
      bytes[i * 4 + 2] = uint8_t(std::lround(std::clamp(p.b, 0.0f, 1.0f) * 255));
      bytes[i * 4 + 3] = uint8_t(std::lround(std::clamp(p.a, 0.0f, 1.0f) * 255));
    }
    return bytes;
  }
  bool write(const std::string& path) const {
    const std::vector<uint8_t> b = bytes();
    return stbi_write_png(path.c_str(), kWidth, kHeight, 4, b.data(), kWidth * 4) != 0;
  }
  // Compares pixels, not file bytes: another PNG encoder may pack the same picture otherwise.
  bool matches(const std::string& path) const {
    int w = 0, h = 0, n = 0;
    // The last argument asks for four channels whatever the file holds, so the layout equals that
    // of bytes(). A missing or unreadable file gives null and counts as a mismatch.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) return false;
    const std::vector<uint8_t> b = bytes();
    // The size has to be tested first: std::equal reads as many bytes from data as b holds, and a
    // smaller picture would be overrun.
    const bool same = w == kWidth && h == kHeight && std::equal(b.begin(), b.end(), data);
    stbi_image_free(data);
    return same;
  }
};

// ---- shapes ---------------------------------------------------------------------------------

Shape disc(float cx, float cy, float r) {
  return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}
// Turns the point back into the ellipse's own axes and tests it there. `turn` is in radians; since
// y points down, a positive value looks clockwise on the sheet.
Shape ellipse(float cx, float cy, float rx, float ry, float turn = 0) {
  const float c = std::cos(turn), s = std::sin(turn);
  return [=](float x, float y) {
    const float u = (x - cx) * c + (y - cy) * s, v = -(x - cx) * s + (y - cy) * c;
    return (u * u) / (rx * rx) + (v * v) / (ry * ry) <= 1;
  };
}
Shape ring(float cx, float cy, float r0, float r1) {
  return [=](float x, float y) {
    const float d = std::hypot(x - cx, y - cy);
    return d >= r0 && d <= r1;
  };
}
// qx and qy tell how far the point lies beyond the rectangle inset by r, and are 0 within it. Both
// are positive only in a corner, where the sum of squares rounds it off. With r = 0.2 on the unit
// square, (0.05, 0.05) gives 0.045 against 0.04 and is outside, while (0.06, 0.06) gives 0.039 and
// is inside.
Shape roundRect(float x0, float y0, float x1, float y1, float r) {
  return [=](float x, float y) {
    const float qx = std::max({x0 + r - x, 0.0f, x - (x1 - r)}), qy = std::max({y0 + r - y, 0.0f, y - (y1 - r)});
    return x >= x0 && x <= x1 && y >= y0 && y <= y1 && qx * qx + qy * qy <= r * r;
  };
}
// Counts the edges crossed by a ray going right from the point; an odd number means inside, so the
// winding direction does not matter. Starting j at the last point closes the outline without
// repeating the first.
Shape polygon(std::vector<std::pair<float, float>> pts) {
  return [pts = std::move(pts)](float x, float y) {
    bool in = false;
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const auto [xi, yi] = pts[i];
      const auto [xj, yj] = pts[j];
      // The first test passes only when the two ends lie on different sides of y, so yj - yi
      // cannot be zero in the division.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  };
}
// Finds the nearest point of the segment by projecting onto it, with t clamped to the ends, and
// compares the distance with half the width. The ends must differ, because their squared distance
// is the divisor.
Shape stroke(float ax, float ay, float bx, float by, float w) {  // a thick segment, round ends
  return [=](float x, float y) {
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) <= w / 2;
  };
}
// A union tested as one shape, so overlaps and seams are covered once. Painted separately, two
// parts that each cover half of a pixel would give 0.75 there instead of their joint coverage.
Shape any(std::vector<Shape> parts) {
  return [parts = std::move(parts)](float x, float y) {
    for (const Shape& s : parts) {
      if (s(x, y)) return true;
    }
    return false;
  };
}

constexpr Rgba kWhite{1, 1, 1, 1};

// One sprite's entry in the JSON, in sheet pixels counted from the top left. An entry with default
// pivot and border is written with its rectangle alone.
struct Region {
  std::string name;
  int x, y, w, h;
  float pivotX = 0.5f, pivotY = 0.5f;
  int border = 0;  // pixels kept unstretched on every side (drawn 9-sliced)
};

// ---- the pieces -----------------------------------------------------------------------------

void drawIcons(Sheet& s, std::vector<Region>& out) {
  // Draws a piece and records its rectangle from the same numbers, so picture and JSON cannot
  // drift apart. Nothing is cleared first, so the rectangles must not overlap.
  auto cell = [&](const std::string& name, int x, int y, int w, int h, const std::function<void(int, int, int, int)>& draw) {
    draw(x, y, w, h);
    out.push_back({name, x, y, w, h});
  };
  // Round buttons and the joystick.
  cell("button", 0, 0, 128, 128, [&](int x, int y, int w, int h) {
    s.paint(x, y, w, h, {1, 1, 1, 0.9f}, disc(0.5f, 0.5f, 0.48f));
    s.paint(x, y, w, h, kWhite, ring(0.5f, 0.5f, 0.42f, 0.48f));
  });
  cell("stick_base", 128, 0, 128, 128, [&](int x, int y, int w, int h) {
    s.paint(x, y, w, h, {1, 1, 1, 0.28f}, disc(0.5f, 0.5f, 0.47f));
    s.paint(x, y, w, h, kWhite, ring(0.5f, 0.5f, 0.44f, 0.48f));
    for (int i = 0; i < 4; ++i) {  // the four directions, faint
      // Quarter turns in radians. Each arrowhead has its tip 0.40 from the centre and its base at
      // 0.33, 0.05 to either side: for i = 0 that is (0.90, 0.50), (0.83, 0.55) and (0.83, 0.45).
      const float a = float(i) * 1.5707963f, c = std::cos(a), d = std::sin(a);
      s.paint(x, y, w, h, {1, 1, 1, 0.7f},
              polygon({{0.5f + c * 0.40f, 0.5f + d * 0.40f}, {0.5f + c * 0.33f - d * 0.05f, 0.5f + d * 0.33f + c * 0.05f},
                       {0.5f + c * 0.33f + d * 0.05f, 0.5f + d * 0.33f - c * 0.05f}}));
    }
  });
  cell("knob", 256, 0, 64, 64, [&](int x, int y, int w, int h) {
    s.paint(x, y, w, h, {0.86f, 0.86f, 0.86f, 1}, disc(0.5f, 0.5f, 0.47f));
    s.paint(x, y, w, h, kWhite, disc(0.45f, 0.43f, 0.36f));
  });
  // Stat icons.
  cell("heart", 320, 0, 64, 64, [&](int x, int y, int w, int h) {
    s.paint(x, y, w, h, kWhite, any({disc(0.33f, 0.38f, 0.2f), disc(0.67f, 0.38f, 0.2f),
                                     polygon({{0.14f, 0.45f}, {0.86f, 0.45f}, {0.5f, 0.88f}})}));
  });
  cell("bolt", 384, 0, 64, 64, [&](int x, int y, int w, int h) {
    s.paint(x, y, w, h, kWhite,
            polygon({{0.58f, 0.06f}, {0.22f, 0.55f}, {0.47f, 0.55f}, {0.38f, 0.94f}, {0.80f, 0.40f}, {0.54f, 0.40f}}));
  });
  // Used for both "meat" and "eat", so a change here alters two sprites.
  const Shape drumstick = any({ellipse(0.40f, 0.40f, 0.28f, 0.22f, -0.75f), stroke(0.52f, 0.52f, 0.76f, 0.76f, 0.11f),
                               disc(0.80f, 0.71f, 0.07f), disc(0.71f, 0.82f, 0.07f)});
  cell("meat", 448, 0, 64, 64, [&](int x, int y, int w, int h) { s.paint(x, y, w, h, kWhite, drumstick); });
  // Shared by "drop" and "drink". The triangle's base at 0.56 is 0.245 wide on each side, just
  // within the disc's 0.263 at that height, so the two join without a gap or a step outwards.
  const Shape drop = any({disc(0.5f, 0.62f, 0.27f), polygon({{0.5f, 0.06f}, {0.255f, 0.56f}, {0.745f, 0.56f}})});
  cell("drop", 256, 64, 64, 64, [&](int x, int y, int w, int h) { s.paint(x, y, w, h, kWhite, drop); });
  cell("coin", 320, 64, 64, 64, [&](int x, int y, int w, int h) {
    s.paint(x, y, w, h, kWhite, disc(0.5f, 0.5f, 0.44f));
    // The details are an opaque grey rather than a cut-out, so under a tint they show as a darker
    // shade of it.
    s.paint(x, y, w, h, {0.72f, 0.72f, 0.72f, 1}, ring(0.5f, 0.5f, 0.30f, 0.36f));
    s.paint(x, y, w, h, {0.72f, 0.72f, 0.72f, 1}, roundRect(0.44f, 0.30f, 0.56f, 0.70f, 0.05f));
  });
  cell("pause", 384, 64, 64, 64, [&](int x, int y, int w, int h) {
    s.paint(x, y, w, h, kWhite, any({roundRect(0.24f, 0.18f, 0.42f, 0.82f, 0.05f), roundRect(0.58f, 0.18f, 0.76f, 0.82f, 0.05f)}));
  });
  // Action icons.
  cell("jump", 448, 64, 64, 64, [&](int x, int y, int w, int h) {
    s.paint(x, y, w, h, kWhite, any({polygon({{0.5f, 0.08f}, {0.2f, 0.42f}, {0.8f, 0.42f}}), roundRect(0.41f, 0.38f, 0.59f, 0.70f, 0.03f),
                                     roundRect(0.14f, 0.80f, 0.86f, 0.90f, 0.05f)}));
  });
  cell("bite", 0, 128, 64, 64, [&](int x, int y, int w, int h) {
    // Two jaws, teeth meeting in the middle.
    s.paint(x, y, w, h, kWhite, any({roundRect(0.08f, 0.14f, 0.92f, 0.30f, 0.07f), roundRect(0.08f, 0.70f, 0.92f, 0.86f, 0.07f)}));
    for (int i = 0; i < 5; ++i) {
      // Teeth repeat every 0.16, and the lower row is shifted by half of that, 0.08, so its tips
      // fall between the upper ones: 0.20 above and 0.28 below for the first pair.
      const float t = 0.14f + 0.16f * float(i);
      s.paint(x, y, w, h, kWhite, polygon({{t, 0.29f}, {t + 0.12f, 0.29f}, {t + 0.06f, 0.52f}}));
      s.paint(x, y, w, h, kWhite, polygon({{t + 0.08f, 0.71f}, {t + 0.20f, 0.71f}, {t + 0.14f, 0.50f}}));
    }
  });
  cell("dash", 64, 128, 64, 64, [&](int x, int y, int w, int h) {
    // The second chevron is the first moved right by 0.28; keep the two in step when changing
    // either.
    s.paint(x, y, w, h, kWhite,
            any({polygon({{0.30f, 0.18f}, {0.62f, 0.5f}, {0.30f, 0.82f}, {0.20f, 0.72f}, {0.42f, 0.5f}, {0.20f, 0.28f}}),
                 polygon({{0.58f, 0.18f}, {0.90f, 0.5f}, {0.58f, 0.82f}, {0.48f, 0.72f}, {0.70f, 0.5f}, {0.48f, 0.28f}}),
                 stroke(0.04f, 0.5f, 0.18f, 0.5f, 0.07f)}));
  });
  cell("eat", 128, 128, 64, 64, [&](int x, int y, int w, int h) { s.paint(x, y, w, h, kWhite, drumstick); });
  cell("drink", 192, 128, 64, 64, [&](int x, int y, int w, int h) {
    s.paint(x, y, w, h, kWhite, drop);
    s.paint(x, y, w, h, kWhite, stroke(0.36f, 0.62f, 0.42f, 0.74f, 0.06f), true);  // a highlight cut out
  });
  cell("ally", 256, 128, 64, 64, [&](int x, int y, int w, int h) {
    // A crocodile head seen from above, snout up, with a plus: take a companion.
    s.paint(x, y, w, h, kWhite, any({roundRect(0.30f, 0.22f, 0.56f, 0.80f, 0.12f), ellipse(0.43f, 0.74f, 0.21f, 0.17f),
                                     disc(0.31f, 0.62f, 0.08f), disc(0.55f, 0.62f, 0.08f)}));
    // The holes share their centres with the two bumps of radius 0.08, leaving a rim around each.
    // They are cut after the head is painted, or the head would fill them again.
    s.paint(x, y, w, h, kWhite, any({disc(0.31f, 0.62f, 0.035f), disc(0.55f, 0.62f, 0.035f)}), true);  // eyes
    s.paint(x, y, w, h, kWhite, any({roundRect(0.74f, 0.10f, 0.84f, 0.40f, 0.02f), roundRect(0.64f, 0.20f, 0.94f, 0.30f, 0.02f)}));
  });
  cell("baby", 320, 128, 64, 64, [&](int x, int y, int w, int h) {
    s.paint(x, y, w, h, kWhite, ellipse(0.5f, 0.54f, 0.27f, 0.36f));
    // A zigzag of five strokes, each starting where the one before ended so that the round ends
    // join. It runs past the outline on both sides and so parts the shape in two.
    s.paint(x, y, w, h, kWhite,
            any({stroke(0.24f, 0.50f, 0.36f, 0.42f, 0.04f), stroke(0.36f, 0.42f, 0.46f, 0.52f, 0.04f),
                 stroke(0.46f, 0.52f, 0.58f, 0.41f, 0.04f), stroke(0.58f, 0.41f, 0.68f, 0.50f, 0.04f),
                 stroke(0.68f, 0.50f, 0.78f, 0.44f, 0.04f)}),
            true);
  });
  // Panels and pill buttons of any size: the rounded corners (radius 12.8 px) are kept whole.
  cell("panel", 384, 128, 64, 64, [&](int x, int y, int w, int h) { s.paint(x, y, w, h, kWhite, roundRect(0, 0, 1, 1, 0.2f)); });
  // Refers to the panel just recorded, so it must stay directly after that cell. 14 is a little
  // more than the radius, which keeps the soft corner pixels out of the stretched part.
  out.back().border = 14;
  cell("ring", 448, 128, 64, 64, [&](int x, int y, int w, int h) { s.paint(x, y, w, h, kWhite, ring(0.5f, 0.5f, 0.41f, 0.48f)); });
  // The animals' health bar: a dark back and a green fill that shrinks towards its left end.
  cell("hp_back", 0, 192, 64, 12, [&](int x, int y, int w, int h) {
    // The radius is a fraction of each side, so in this 64 x 12 cell the corners are 12.8 px wide
    // but only 2.4 px high.
    s.paint(x, y, w, h, {0.08f, 0.08f, 0.06f, 0.75f}, roundRect(0, 0, 1, 1, 0.2f));
  });
  s.paint(0, 208, 64, 8, {0.35f, 0.85f, 0.25f, 1}, [](float, float) { return true; });
  // A lighter strip along the top. 0.35 of 8 px is 2.8, so two rows are covered fully and the
  // third by 12 of its 16 samples.
  s.paint(0, 208, 64, 8, {0.62f, 0.95f, 0.45f, 1}, [](float, float y) { return y < 0.35f; });
  // Recorded by hand because it needs its own pivot: at x = 0 the left end stays in place when the
  // bar is scaled.
  out.push_back({"hp_fill", 0, 208, 64, 8, 0, 0.5f});
}

// The menu's mission buttons, in their own colours (the menu swaps the sprite, never the
// tint): locked (dark, a padlock), done (green, a tick) and open (gold, a bright rim).
void drawLevels(Sheet& s, std::vector<Region>& out) {
  const int w = 128, h = 96;
  const Shape tile = roundRect(0.02f, 0.03f, 0.98f, 0.97f, 0.16f);
  const Shape shade = roundRect(0.02f, 0.55f, 0.98f, 0.97f, 0.16f);  // the lower half a little darker
  auto cell = [&](const std::string& name, int x, Rgba face, Rgba lower) {
    s.paint(x, 0, w, h, face, tile);
    // Laid over the face with its own alpha, so the face shows through: in "open" the red falls
    // from 0.96 to 0.96 * 0.65 + 0.70 * 0.35 = 0.869. Testing against the tile as well keeps the
    // shade inside the rounded outline.
    s.paint(x, 0, w, h, lower, [&](float u, float v) { return tile(u, v) && shade(u, v) && v > 0.55f; });
    out.push_back({name, x, 0, w, h});
  };
  cell("locked", 0, {0.20f, 0.22f, 0.21f, 0.94f}, {0.12f, 0.13f, 0.12f, 0.5f});
  // A padlock in the lower right corner.
  s.paint(0, 0, w, h, {0.62f, 0.64f, 0.6f, 1}, ring(0.80f, 0.66f, 0.055f, 0.085f));
  s.paint(0, 0, w, h, {0.62f, 0.64f, 0.6f, 1}, roundRect(0.71f, 0.67f, 0.89f, 0.88f, 0.02f));
  cell("done", 128, {0.24f, 0.56f, 0.24f, 0.96f}, {0.10f, 0.30f, 0.10f, 0.35f});
  s.paint(128, 0, w, h, kWhite, any({stroke(0.70f, 0.74f, 0.77f, 0.83f, 0.06f), stroke(0.77f, 0.83f, 0.90f, 0.62f, 0.06f)}));
  cell("open", 256, {0.96f, 0.70f, 0.16f, 1}, {0.70f, 0.40f, 0.05f, 0.35f});
  // The rim is the tile less a smaller rounded rectangle. The insets of 0.04 and 0.05 differ
  // because the cell is not square: they come to 5.1 px across and 4.8 px down.
  s.paint(256, 0, w, h, {1, 0.95f, 0.75f, 1}, [&](float u, float v) {
    return tile(u, v) && !roundRect(0.06f, 0.08f, 0.94f, 0.92f, 0.13f)(u, v);
  });
  s.paint(256, 0, w, h, kWhite, polygon({{0.74f, 0.66f}, {0.74f, 0.86f}, {0.88f, 0.76f}}));
}

// The result starts with // lines, so whatever reads it has to accept comments in JSON. The check
// mode compares this text byte for byte, so a change in spacing or order also makes existing
// sheets count as outdated.
std::string sheetJson(const std::vector<Region>& regions, const char* image = "hud.png",
                      const char* about = "// The HUD sheet, drawn by tools/spritegen: icons are white so an Image's colour tints\n"
                                          "// them; hp_back and hp_fill carry their own colours.\n") {
  std::string out = std::string(about) + "{\n  \"image\": \"" + image + "\",\n  \"pixelsPerUnit\": 40,\n  \"sprites\": {\n";
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const Region& r = regions[i];
    char line[200];
    std::snprintf(line, sizeof line, "    \"%s\": { \"rect\": [%d, %d, %d, %d]", r.name.c_str(), r.x, r.y, r.w, r.h);
    out += line;
    // An exact comparison is enough, since the default is 0.5f itself. "hp_fill" comes out as
    // "rect": [0, 208, 64, 8], "pivot": [0, 0.5].
    if (r.pivotX != 0.5f || r.pivotY != 0.5f) {
      std::snprintf(line, sizeof line, ", \"pivot\": [%g, %g]", double(r.pivotX), double(r.pivotY));
      out += line;
    }
    if (r.border > 0) {
      std::snprintf(line, sizeof line, ", \"border\": [%d, %d, %d, %d]", r.border, r.border, r.border, r.border);
      out += line;
    }
    out += i + 1 < regions.size() ? " },\n" : " }\n";
  }
  out += "  }\n}\n";
  return out;
}

}  // namespace

// A file that cannot be opened reads as empty, which never equals a generated JSON, so it shows up
// as a difference. Binary mode leaves line ends untouched for that comparison.
std::string readFile(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// Draws both sheets in memory before touching the disk, then either compares or writes them in
// turn and stops at the first that fails. Exit codes are 0 for success, 1 for a mismatch or a
// failed write and 2 for wrong usage. The directory has to exist already, since none is created
// here.
int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: tidemaw_spritegen OUT_DIR | --check DIR\n");
    return 2;
  }
  const std::string dir = argv[check ? 2 : 1];
  struct Made {
    const char* name;
    Sheet sheet;
    std::vector<Region> regions;
    std::string json;
  };
  Made sheets[2] = {{"hud", {}, {}, {}}, {"levels", {}, {}, {}}};
  drawIcons(sheets[0].sheet, sheets[0].regions);
  sheets[0].json = sheetJson(sheets[0].regions);
  drawLevels(sheets[1].sheet, sheets[1].regions);
  sheets[1].json = sheetJson(sheets[1].regions, "levels.png",
                             "// The menu's mission buttons, drawn by tools/spritegen in their own colours.\n");
  for (const Made& m : sheets) {
    const std::string png = dir + "/" + m.name + ".png", json = dir + "/" + m.name + ".json";
    if (check) {
      // Both the picture and its JSON have to agree; either one alone being different fails the
      // sheet.
      if (m.sheet.matches(png) && readFile(json) == m.json) continue;
      std::fprintf(stderr, "tidemaw_spritegen: %s or %s is not what tools/spritegen draws; run: tidemaw_spritegen %s\n",
                   png.c_str(), json.c_str(), dir.c_str());
      return 1;
    }
    if (!m.sheet.write(png)) {
      std::fprintf(stderr, "tidemaw_spritegen: cannot write %s\n", png.c_str());
      return 1;
    }
    FILE* f = std::fopen(json.c_str(), "wb");
    // The conditions run left to right, so nothing is written to a null file. fclose is tested
    // too, because buffered bytes may reach the disk only then and a full disk would otherwise
    // pass unnoticed.
    if (!f || std::fwrite(m.json.data(), 1, m.json.size(), f) != m.json.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "tidemaw_spritegen: cannot write %s\n", json.c_str());
      return 1;
    }
  }
  return 0;
}
