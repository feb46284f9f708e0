// Pictures and sprite sheets: caps are checked before decoding, regions are named, and a
// bad sheet or picture says where and what without taking anything down.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <stb_image_write.h>

#include <string>
#include <vector>

#include "engine/core/Simulation.h"
#include "engine/ui/Image.h"
#include "engine/ui/SpriteRenderer.h"
#include "engine/ui/Texture.h"
#include "tests/support/TestKinds.h"
#include "tests/ui/QuietLog.h"

namespace {

// An 8 x 4 picture: red, except a green pixel at (5, 1).
std::string png() {
  // Four bytes per pixel, all zero at first; the loop then sets red and alpha, leaving green and
  // blue at 0.
  std::vector<unsigned char> rgba(8 * 4 * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 3] = 255;
  // Row 1, column 5 of an 8 wide picture is pixel 13, so its four bytes start at 52. Rows count
  // from the top.
  unsigned char* green = &rgba[(1 * 8 + 5) * 4];
  green[0] = 0;
  green[1] = 255;
  std::string out;
  // The encoder hands its output to the callback, which appends it to the string passed as
  // context. The last argument is the length of a row in bytes, 8 * 4 = 32.
  stbi_write_png_to_func([](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
                         &out, 8, 4, 4, rgba.data(), 8 * 4);
  return out;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, which makes the case using it fail on the wrong error text.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The span only points into the string, so the string must outlive it; here the case table holds
// the data during the call.
std::span<const unsigned char> bytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

TEST(UiSprites, PicturesAreDecodedWithinTheirCaps) {
  const std::string good = png();
  struct Case {
    const char* what;
    std::string data;
    eng::TextureLimits limits;
    const char* error;  // "" for success
  };
  // Each cap row tightens one limit and leaves the others roomy: 16 bytes, then a side of 4
  // against a width of 8, then 31 pixels against 8 * 4 = 32. The error text shows which check
  // stopped it.
  const Case cases[] = {
      {"a good picture", good, {}, ""},
      {"nothing", "", {}, "empty"},
      {"not a picture", "GIF? no, just words", {}, "cannot be decoded"},
      {"cut short", good.substr(0, good.size() / 2), {}, "cannot be decoded"},
      {"more bytes than allowed", good, {16, 4096, 1u << 24}, "bytes, over the cap"},
      {"wider than allowed", good, {1u << 20, 4, 1u << 24}, "8 x 4 pixels, over the cap"},
      {"more pixels than allowed", good, {1u << 20, 4096, 31}, "8 x 4 pixels, over the cap"},
      // Found by make fuzz: 174 bytes of a 32 x 16 picture made the decoder ask for 2 GB.
      {"pixel data that inflates past its size", slurp(std::string(TIDEMAW_TEST_DATA_DIR) + "/../fuzz/crashes/texture/png-inflate-bomb.png"), {},
       "its pixel data is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto t = eng::Texture::fromBytes(bytes(c.data), error, c.limits);
    if (*c.error == 0) {
      ASSERT_TRUE(t) << error;
      EXPECT_EQ(t->width(), 8);
      EXPECT_EQ(t->height(), 4);
      EXPECT_EQ(t->pixel(5, 1), (eng::Color{0, 1, 0, 1}));
      EXPECT_EQ(t->pixel(0, 0), (eng::Color{1, 0, 0, 1}));
    } else {
      EXPECT_FALSE(t);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

// Puts two users of the sheet on one object: the image takes the sprite under test, the renderer
// the whole sheet. The name is pasted into the JSON unescaped, so it must not contain quotes or
// backslashes.
std::string sceneWith(const std::string& sprite) {
  return R"({ "objects": [ { "name": "Icon", "components": [ { "type": "Image", "sprite": ")" + sprite +
         R"(" }, { "type": "SpriteRenderer", "sprite": "hud" } ] } ] })";
}

TEST(UiSprites, SheetRegionsAreSpritesByName) {
  test::TempDir dir;
  dir.write("sprites/hud.png", png());
  // The rect is x, y, width, height from the top left, and starts on the one green pixel of png(),
  // so an offset or flipped region would show another colour.
  dir.write("sprites/hud.json", R"({ "image": "hud.png", "pixelsPerUnit": 4,
      "sprites": { "dot": { "rect": [5, 1, 2, 3], "pivot": [0, 1], "border": [1, 0, 0, 2] } } })");
  dir.write("scenes/ok.json", sceneWith("hud/dot"));
  eng::SimulationOptions o;
  o.content = dir.path();
  eng::Simulation sim(o);
  std::string error;
  ASSERT_TRUE(sim.load("ok", &error)) << error;

  const eng::Sprite* dot = sim.component<eng::Image>("Icon")->sprite.get();
  ASSERT_TRUE(dot);
  EXPECT_EQ(dot->name, "hud/dot");
  EXPECT_EQ(dot->rect, (eng::PixelRect{5, 1, 2, 3}));
  EXPECT_EQ(dot->pivot, eng::vec2(0, 1));
  EXPECT_EQ(dot->border, (eng::PixelBorder{1, 0, 0, 2}));
  EXPECT_EQ(dot->texture->pixel(dot->rect.x, dot->rect.y), (eng::Color{0, 1, 0, 1}));
  // The four values are left, top, right and bottom as shares of the 8 x 4 picture: the region
  // ends at 5 + 2 = 7 of 8 across and 1 + 3 = 4 of 4 down. Eighths and quarters are exact in
  // floats, so plain equality works.
  EXPECT_EQ(dot->uv(), eng::vec4(5 / 8.f, 1 / 4.f, 7 / 8.f, 1.f));
  // A sheet's name alone is its whole picture, sized in world units by its pixels per unit.
  EXPECT_EQ(sim.component<eng::SpriteRenderer>("Icon")->worldSize(), eng::vec2(2, 1));
  EXPECT_EQ(sim.component<eng::SpriteRenderer>("Icon")->sprite->texture, dot->texture);  // loaded once
}

// Every row has a good picture and one mistake in the sheet or in the sprite name. Unlike a
// damaged picture, such a mistake fails the whole load.
TEST(UiSprites, BadSheetsFailTheLoadSayingWhere) {
  struct Case {
    const char* what;
    std::string sheet, sprite;
    const char* error;
  };
  // The row with real line breaks has its region on the third line, which is what the 3 in the
  // expected text checks. That region needs 6 + 4 = 10 columns of 8. In the wide border row, left
  // and right take 2 + 3 = 5 of 4 pixels.
  const Case cases[] = {
      {"unknown region", R"({ "image": "hud.png", "sprites": { "dot": { "rect": [0, 0, 1, 1] } } })", "hud/nothing",
       "sprite sheet \"hud\" has no region \"nothing\""},
      {"unknown sheet", R"({ "image": "hud.png" })", "menu/play", "no sprite sheet \"menu\""},
      {"region off the picture", "{ \"image\": \"hud.png\",\n  \"sprites\": {\n    \"dot\": { \"rect\": [6, 0, 4, 1] } } }",
       "hud/dot", "hud.json:3: region is outside the 8 x 4 picture"},
      {"unknown key", R"({ "image": "hud.png", "sprites": { "dot": { "rect": [0, 0, 1, 1], "slice": 2 } } })", "hud/dot",
       "unknown key \"slice\""},
      {"border not four numbers", R"({ "image": "hud.png", "sprites": { "dot": { "rect": [0, 0, 4, 4], "border": 2 } } })",
       "hud/dot", "expected [left, top, right, bottom] in pixels"},
      {"border wider than the region", R"({ "image": "hud.png", "sprites": { "dot": { "rect": [0, 0, 4, 4], "border": [2, 0, 3, 0] } } })",
       "hud/dot", "the border is wider or taller than the region"},
      {"negative border", R"({ "image": "hud.png", "sprites": { "dot": { "rect": [0, 0, 4, 4], "border": [-1, 0, 0, 0] } } })",
       "hud/dot", "out of range"},
      {"unsafe picture name", R"({ "image": "../hud.png" })", "hud", "bad picture name"},
      {"unsafe sprite name", R"({ "image": "hud.png" })", "../hud", "bad sprite name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    dir.write("sprites/hud.png", png());
    dir.write("sprites/hud.json", c.sheet);
    dir.write("scenes/bad.json", sceneWith(c.sprite));
    eng::SimulationOptions o;
    o.content = dir.path();
    eng::Simulation sim(o);
    uitest::QuietLog logs;
    std::string error;
    EXPECT_FALSE(sim.load("bad", &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(UiSprites, ADamagedPictureShowsAPlaceholder) {
  test::TempDir dir;
  dir.write("sprites/hud.png", "not a png at all");
  dir.write("sprites/hud.json", R"({ "image": "hud.png", "sprites": { "dot": { "rect": [5, 1, 2, 3] } } })");
  dir.write("scenes/ok.json", sceneWith("hud/dot"));
  eng::SimulationOptions o;
  o.content = dir.path();
  eng::Simulation sim(o);
  uitest::QuietLog logs;
  std::string error;
  ASSERT_TRUE(sim.load("ok", &error)) << error;
  const eng::Sprite* dot = sim.component<eng::Image>("Icon")->sprite.get();
  ASSERT_TRUE(dot);
  EXPECT_EQ(dot->texture->width(), 1);
  // Full red and blue without green is magenta, which cannot be mistaken for the red and green of
  // png().
  EXPECT_EQ(dot->texture->pixel(0, 0), (eng::Color{1, 0, 1, 1}));
  // Two components use the sheet, yet the problem is logged once. ASSERT stops the test here if
  // the count is wrong, since the next lines read the first entry.
  ASSERT_EQ(logs.lines().size(), 1u) << logs.joined();
  EXPECT_NE(logs.lines()[0].find("hud.json: "), std::string::npos);
  EXPECT_NE(logs.lines()[0].find("placeholder"), std::string::npos);
}

}  // namespace
