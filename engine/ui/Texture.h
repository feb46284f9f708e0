#pragma once
// Pixels for sprites: decoded with stb_image from a file or from downloaded bytes, always
// 8-bit RGBA, top row first. The renderer uploads them; `id()` tells textures apart.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

// Caps checked before decoding, so a bad or hostile picture costs nothing to refuse.
struct TextureLimits {
  std::size_t maxBytes = 16u << 20;  // encoded size
  int maxSide = 4096;                // width and height each
  std::size_t maxPixels = 4096u * 4096u;
  // Pictures from the network: smaller caps.
  static TextureLimits download() { return {4u << 20, 2048, 2048u * 2048u}; }
};

class Texture {
 public:
  // Null with one line in `error` for empty, oversized, undecodable or too large pictures.
  static std::shared_ptr<Texture> fromBytes(std::span<const unsigned char> bytes, std::string& error,
                                            const TextureLimits& limits = {});
  static std::shared_ptr<Texture> fromFile(const std::filesystem::path& file, std::string& error,
                                           const TextureLimits& limits = {});
  // One colour everywhere; also the stand-in for a picture that failed to load.
  static std::shared_ptr<Texture> solid(int width, int height, Color color);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  Color pixel(int x, int y) const;  // top-left origin; clamped to the edges
  uint64_t id() const { return id_; }
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }

 private:
  Texture(int w, int h, std::vector<uint8_t> pixels);
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
  uint64_t id_;
  std::string name_;
};

}  // namespace eng
