#pragma once
// Builds WAV files byte by byte, so each test states exactly what is in the file.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wav {

inline std::string le16(uint32_t v) { return {char(v & 0xff), char(v >> 8 & 0xff)}; }
inline std::string le32(uint32_t v) { return le16(v & 0xffff) + le16(v >> 16); }

// A chunk with its size field; `size` overrides the real size to make lying headers.
inline std::string chunk(const std::string& id, const std::string& body, int64_t size = -1, bool pad = true) {
  std::string c = id + le32(uint32_t(size < 0 ? body.size() : uint64_t(size))) + body;
  if (pad && body.size() % 2) c += '\0';
  return c;
}

inline std::string fmt(uint32_t encoding, uint32_t channels, uint32_t rate, uint32_t bits, int64_t blockAlign = -1) {
  const uint32_t align = blockAlign < 0 ? channels * bits / 8 : uint32_t(blockAlign);
  return le16(encoding) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
}

inline std::string riff(const std::string& chunks, int64_t size = -1) {
  return "RIFF" + le32(uint32_t(size < 0 ? chunks.size() + 4 : uint64_t(size))) + "WAVE" + chunks;
}

inline std::string pcm16(const std::vector<int16_t>& s) {
  std::string out;
  for (int16_t v : s) out += le16(uint16_t(v));
  return out;
}

inline std::string f32(const std::vector<float>& s) {
  std::string out;
  for (float v : s) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    out += le32(bits);
  }
  return out;
}

// A plain 16-bit mono file.
inline std::string mono16(int rate, const std::vector<int16_t>& samples) {
  return riff(chunk("fmt ", fmt(1, 1, uint32_t(rate), 16)) + chunk("data", pcm16(samples)));
}

// `seconds` of a 440 Hz tone at half scale, 16-bit mono.
inline std::string tone(double seconds, int rate = 8000) {
  std::vector<int16_t> s(std::size_t(seconds * rate + 0.5));
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = int16_t(16000 * std::sin(2 * 3.14159265358979 * 440 * double(i) / rate));
  return mono16(rate, s);
}

}  // namespace wav
