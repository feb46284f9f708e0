/*
 * Bakes a font into an atlas and turns strings into textured quads. A successful load must come
 * before anything is drawn; until then measure gives 0 and layout adds nothing. Layout first has
 * prepare reduce the text to characters the atlas holds and break it into lines, then uses measure
 * to align each line. Widths come from the same baked advances that move the pen, so wrapping,
 * alignment and drawing agree.
 */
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
  // Emptied first and filled only at the end, so a load that fails leaves loaded() false even if
  // an earlier one succeeded.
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
  // stb_truetype returns the first unused row, or zero or less when not every glyph fitted.
  // Stopping short of the last rows keeps the solid corner clear of glyphs.
  if (usedRows <= 0 || usedRows > kAtlasSize - 4) {
    log::warn("render: font " + font.string() + " did not bake; UI text is not drawn");
    return false;
  }
  // kSolidUv is 511/512, the point where these four texels meet, so even a filtered read there
  // gives full coverage.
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
  // Advances are summed at the baked size and scaled once: a sum of 40 at 16 pixels gives 20.
  return std::max(widest, line) * pixels / kBakedPixels;
}

namespace {

// The next code point of UTF-8 text at i (advanced past it); a bad byte reads as U+FFFD.
uint32_t nextCodePoint(const std::string& s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  // The mask keeps the lead byte's payload bits. For E2 80 99, extra is 2 and the mask 0x0F, so cp
  // goes 0x2, 0x80, 0x2019.
  uint32_t cp = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks the sequence is not consumed, so the next call reads it as a character
    // of its own.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

const char* asciiLookAlike(uint32_t cp) {
  switch (cp) {
    case 0x2018: case 0x2019: case 0x201B: case 0x2032: return "'";
    case 0x201C: case 0x201D: case 0x201F: case 0x2033: return "\"";
    case 0x2013: case 0x2014: case 0x2212: return "-";
    case 0x2026: return "...";
    case 0x00A0: return " ";
    default: return "?";
  }
}

}  // namespace

std::string UiText::prepare(const std::string& text, float pixels, float wrapWidth) const {
  std::string ascii;
  ascii.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const uint32_t cp = nextCodePoint(text, i);
    if (cp == '\n' || (cp >= uint32_t(kFirst) && cp < uint32_t(kFirst + kCount))) ascii += char(cp);
    else ascii += asciiLookAlike(cp);
  }
  if (!(wrapWidth > 0) || !loaded()) return ascii;
  // Greedy: each line takes words while they fit; a break replaces the space before a word.
  std::string out;
  out.reserve(ascii.size());
  std::size_t lineStart = 0;
  // Runs one step past the end so that the last word is measured too.
  for (std::size_t i = 0; i <= ascii.size(); ++i) {
    if (i < ascii.size() && ascii[i] != ' ' && ascii[i] != '\n') continue;
    const std::size_t wordStart = out.size();
    // A break swaps one character for another, so out always matches ascii in length and its size
    // is also the place to read on from.
    out.append(ascii, out.size(), i - out.size());
    // With room for five equal characters, "aa bb cc" overflows at "cc": the space at 5 becomes
    // the newline and lineStart 6. Without a space on the current line, the word stays whole.
    if (measure(out.substr(lineStart), pixels) > wrapWidth) {
      const std::size_t space = out.rfind(' ', wordStart);
      if (space != std::string::npos && space >= lineStart && space + 1 < out.size()) {
        out[space] = '\n';
        lineStart = space + 1;
      }
    }
    if (i < ascii.size()) {
      out += ascii[i];
      if (ascii[i] == '\n') lineStart = out.size();
    }
  }
  return out;
}

void UiText::layout(const std::string& source, float pixels, int alignment, vec2 boxMin, vec2 boxMax, Color colour,
                    std::vector<float>& out, bool wrap) const {
  if (!loaded() || source.empty() || !(pixels > 0)) return;
  const std::string text = prepare(source, pixels, wrap ? boxMax.x - boxMin.x : 0);
  const auto* chars = reinterpret_cast<const stbtt_bakedchar*>(glyphs_.data());
  const float scale = pixels / kBakedPixels, lineHeight = pixels * 1.2f;
  int lines = 1;
  for (char c : text) lines += c == '\n';
  // Alignment 5 gives column 2 and row 1: right edge, middle height.
  const int col = alignment % 3, row = alignment / 3;
  const float blockH = lineHeight * float(lines);
  float top = row == 0 ? boxMin.y : row == 1 ? (boxMin.y + boxMax.y - blockH) * 0.5f : boxMax.y - blockH;
  std::size_t start = 0;
  // The <= lets an empty last line through, in step with the count in lines.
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
