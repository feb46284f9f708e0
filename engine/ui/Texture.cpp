#include "engine/ui/Texture.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <system_error>

#include <stb_image.h>
#include <zlib.h>

namespace eng {

namespace {
// Pictures may be decoded off the main thread (downloads), so the counter is atomic.
std::atomic<uint64_t> g_nextTexture{1};

uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

namespace {
uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The PNG decoder grows its output for as long as the compressed data goes on, whatever the
// header says: 174 bytes of a 32 x 16 picture asked it for 2 GB. Its pixel data is inflated
// here first, into a small buffer over and over, counting: data zlib refuses, data that ends
// early and more than the picture can hold (16-bit RGBA, interlaced, with every row's filter
// byte, twice over) are refused.
std::string pngBomb(std::span<const unsigned char> bytes, int w, int h) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin())) return {};
  const uint64_t most = (uint64_t(h) + 7) * 7 * (1 + uint64_t(w) * 8) * 2 + 4096;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return "no inflater";
  unsigned char out[1 << 15];
  uint64_t total = 0;
  std::string why;
  bool ended = false;
  for (std::size_t at = 8; at + 12 <= bytes.size() && why.empty() && !ended;) {
    const uint32_t length = be32(&bytes[at]);
    if (length > bytes.size() - at - 12) break;  // a torn chunk: the decoder says what is wrong
    const unsigned char* type = &bytes[at + 4];
    if (std::equal(type, type + 4, "IDAT")) {
      z.next_in = const_cast<unsigned char*>(&bytes[at + 8]);
      z.avail_in = length;
      while (z.avail_in > 0 && why.empty()) {
        z.next_out = out;
        z.avail_out = sizeof out;
        const int r = inflate(&z, Z_NO_FLUSH);
        total += sizeof out - z.avail_out;
        if (total > most) why = "its pixel data inflates past what a " + std::to_string(w) + " x " + std::to_string(h) + " picture holds";
        if (r == Z_STREAM_END) {
          ended = true;
          break;
        }
        // The decoder's own inflater takes some data zlib refuses, and then runs away.
        if (r != Z_OK && r != Z_BUF_ERROR) why = "its pixel data is damaged";
        if (r == Z_BUF_ERROR && z.avail_out != 0) break;
      }
    } else if (std::equal(type, type + 4, "IEND")) {
      break;
    }
    at += 12 + std::size_t(length);
  }
  inflateEnd(&z);
  if (why.empty() && !ended) why = "its pixel data is cut short";
  return why;
}
}  // namespace

Texture::Texture(int w, int h, std::vector<uint8_t> pixels)
    : width_(w), height_(h), pixels_(std::move(pixels)), id_(g_nextTexture++) {}

std::shared_ptr<Texture> Texture::fromBytes(std::span<const unsigned char> bytes, std::string& error,
                                            const TextureLimits& limits) {
  if (bytes.empty()) {
    error = "picture is empty";
    return nullptr;
  }
  if (bytes.size() > limits.maxBytes || bytes.size() > std::size_t(INT_MAX)) {
    error = "picture is " + std::to_string(bytes.size()) + " bytes, over the cap of " + std::to_string(limits.maxBytes);
    return nullptr;
  }
  const int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, n = 0;
  // The header alone gives the size: refuse huge pictures before allocating for them.
  if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &n)) {
    error = std::string("picture cannot be decoded: ") + (stbi_failure_reason() ? stbi_failure_reason() : "unknown format");
    return nullptr;
  }
  if (w <= 0 || h <= 0 || w > limits.maxSide || h > limits.maxSide ||
      std::size_t(w) * std::size_t(h) > limits.maxPixels) {
    error = "picture is " + std::to_string(w) + " x " + std::to_string(h) + " pixels, over the cap of " +
            std::to_string(limits.maxSide) + " per side";
    return nullptr;
  }
  if (std::string why = pngBomb(bytes, w, h); !why.empty()) {
    error = "picture cannot be decoded: " + why;
    return nullptr;
  }
  stbi_uc* data = stbi_load_from_memory(bytes.data(), len, &w, &h, &n, 4);
  if (!data) {
    error = std::string("picture cannot be decoded: ") + (stbi_failure_reason() ? stbi_failure_reason() : "bad data");
    return nullptr;
  }
  std::vector<uint8_t> pixels(data, data + std::size_t(w) * std::size_t(h) * 4);
  stbi_image_free(data);
  return std::shared_ptr<Texture>(new Texture(w, h, std::move(pixels)));
}

std::shared_ptr<Texture> Texture::fromFile(const std::filesystem::path& file, std::string& error,
                                           const TextureLimits& limits) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = file.string() + ": cannot read: " + ec.message();
    return nullptr;
  }
  if (size > limits.maxBytes) {
    error = file.string() + ": " + std::to_string(size) + " bytes, over the cap of " + std::to_string(limits.maxBytes);
    return nullptr;
  }
  std::vector<unsigned char> bytes(size);
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
    error = file.string() + ": cannot read";
    return nullptr;
  }
  auto t = fromBytes(bytes, error, limits);
  if (!t) {
    error = file.string() + ": " + error;
    return nullptr;
  }
  t->setName(file.filename().string());
  return t;
}

std::shared_ptr<Texture> Texture::solid(int width, int height, Color c) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  std::vector<uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
  const uint8_t rgba[4] = {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = rgba[i % 4];
  return std::shared_ptr<Texture>(new Texture(width, height, std::move(pixels)));
}

Color Texture::pixel(int x, int y) const {
  if (pixels_.empty()) return {0, 0, 0, 0};
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* p = &pixels_[(std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

}  // namespace eng
