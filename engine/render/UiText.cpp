#include "engine/render/UiText.h"

#include <fstream>
#include <iterator>

#include <stb_truetype.h>

#include "engine/core/Log.h"

namespace eng {

namespace {
constexpr int kFirst = 32, kCount = 95;
}

bool UiText::load(const std::filesystem::path& font) {
  atlas_.clear();
  std::ifstream in(font, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    log::warn("render: no font at " + font.string() + "; UI text is not drawn");
    return false;
  }
  std::vector<uint8_t> atlas(std::size_t(kAtlasSize) * kAtlasSize);
  glyphs_.assign(sizeof(stbtt_bakedchar) * kCount, 0);
  auto* chars = reinterpret_cast<stbtt_bakedchar*>(glyphs_.data());
  const int usedRows = stbtt_BakeFontBitmap(bytes.data(), 0, kBakedPixels, atlas.data(), kAtlasSize, kAtlasSize, kFirst, kCount, chars);
  if (usedRows <= 0 || usedRows > kAtlasSize - 4) {
    log::warn("render: font " + font.string() + " did not bake; UI text is not drawn");
    return false;
  }
  for (int y = kAtlasSize - 2; y < kAtlasSize; ++y) {
    for (int x = kAtlasSize - 2; x < kAtlasSize; ++x) atlas[std::size_t(y) * kAtlasSize + std::size_t(x)] = 255;
  }
  atlas_ = std::move(atlas);
  return true;
}

float UiText::measure(const std::string& text, float pixels) const {
  if (!loaded()) return 0;
  const auto* chars = reinterpret_cast<const stbtt_bakedchar*>(glyphs_.data());
  float widest = 0, line = 0;
  for (unsigned char ch : text) {
    if (ch == '\n') {
      widest = std::max(widest, line);
      line = 0;
      continue;
    }
    const int i = (ch >= kFirst && ch < kFirst + kCount) ? ch - kFirst : '?' - kFirst;
    line += chars[i].xadvance;
  }
  return std::max(widest, line) * pixels / kBakedPixels;
}

void UiText::layout(const std::string& text, float pixels, int alignment, vec2 boxMin, vec2 boxMax, Color colour,
                    std::vector<float>& out) const {
  if (!loaded() || text.empty() || !(pixels > 0)) return;
  const auto* chars = reinterpret_cast<const stbtt_bakedchar*>(glyphs_.data());
  const float scale = pixels / kBakedPixels, lineHeight = pixels * 1.2f;
  int lines = 1;
  for (char c : text) lines += c == '\n';
  const int col = alignment % 3, row = alignment / 3;
  const float blockH = lineHeight * float(lines);
  float top = row == 0 ? boxMin.y : row == 1 ? (boxMin.y + boxMax.y - blockH) * 0.5f : boxMax.y - blockH;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const float w = measure(line, pixels);
    float x = col == 0 ? boxMin.x : col == 1 ? (boxMin.x + boxMax.x - w) * 0.5f : boxMax.x - w;
    const float baseline = top + pixels * 0.95f;
    for (unsigned char ch : line) {
      const int i = (ch >= kFirst && ch < kFirst + kCount) ? ch - kFirst : '?' - kFirst;
      const stbtt_bakedchar& g = chars[i];
      const float x0 = x + g.xoff * scale, y0 = baseline + g.yoff * scale;
      const float x1 = x0 + float(g.x1 - g.x0) * scale, y1 = y0 + float(g.y1 - g.y0) * scale;
      const float inv = 1.0f / float(kAtlasSize);
      const float u0 = g.x0 * inv, v0 = g.y0 * inv, u1 = g.x1 * inv, v1 = g.y1 * inv;
      const float quad[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                                {x0, y0, u0, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
      for (const auto& v : quad) out.insert(out.end(), {v[0], v[1], v[2], v[3], colour.r, colour.g, colour.b, colour.a});
      x += g.xadvance * scale;
    }
    top += lineHeight;
    start = end + 1;
  }
}

}  // namespace eng
