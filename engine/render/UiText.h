#pragma once
// Text for the UI pass: the printable ASCII glyphs of one TrueType font baked into a
// single-channel atlas, laid out as textured quads inside an element's rect.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

class UiText {
 public:
  static constexpr int kAtlasSize = 512;
  static constexpr float kBakedPixels = 32;
  // Where the atlas is fully covered (a white 2 x 2 corner the glyphs never reach): solid
  // colours draw through it, so they share the glyphs' draw calls and shader.
  static constexpr float kSolidUv = float(kAtlasSize - 1) / float(kAtlasSize);

  // False (one log line) when the font is missing or does not bake; text then draws nothing.
  bool load(const std::filesystem::path& font);
  bool loaded() const { return !atlas_.empty(); }
  const std::vector<uint8_t>& atlas() const { return atlas_; }

  // Appends triangles (x, y, u, v, r, g, b, a per vertex; screen pixels, top-left origin) for
  // `text` placed in the box by alignment (0..8: upperLeft .. lowerRight), `pixels` tall.
  // With `wrap`, lines are broken at spaces to fit the box's width (a word wider than the box
  // stays whole).
  void layout(const std::string& text, float pixels, int alignment, vec2 boxMin, vec2 boxMax, Color colour,
              std::vector<float>& out, bool wrap = false) const;
  // The text as the atlas can draw it: UTF-8 decoded, typographic quotes, dashes and the
  // ellipsis as their ASCII look-alikes, any other character outside the atlas as one '?';
  // with `wrapWidth` > 0, broken at spaces into lines no wider than that at `pixels`.
  std::string prepare(const std::string& text, float pixels, float wrapWidth = 0) const;
  // Width of the widest line at `pixels` tall.
  float measure(const std::string& text, float pixels) const;

 private:
  std::vector<uint8_t> atlas_;
  std::vector<uint8_t> glyphs_;  // stbtt_bakedchar records, kept opaque here
};

}  // namespace eng
