/*
 * Turns the bytes of a RIFF/WAVE file into interleaved 16-bit samples. readWav walks the chunk
 * list once, has readFormat check the fmt chunk and only notes where the data chunk lies, so the
 * two may come in either order. Samples are decoded after the walk, once both are known. The
 * output is written only after the last check, so a false return leaves it untouched.
 */
#include "engine/audio/WavReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace eng {

namespace {

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened before its shift: a top byte of 0x80 or more shifted by 24 as a plain int
// would run into the sign bit.
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
bool isTag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

std::string tagText(const uint8_t* p) {
  std::string s(reinterpret_cast<const char*>(p), 4);
  for (char& c : s) {
    // Where char is signed, bytes from 0x80 up are negative and fall to the first test; where it
    // is unsigned, the second catches them.
    if (c < 0x20 || c > 0x7e) c = '?';
  }
  return s;
}

constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;
constexpr uint32_t kMaxRate = 768000;

struct Format {
  uint16_t encoding = 0;  // kPcm or kFloat once resolved
  int channels = 0;
  uint32_t rate = 0;
  int blockAlign = 0;
  int bits = 0;
};

// The caller must have checked that `size` bytes are readable at `p`. On failure `f` may be left
// partly filled.
bool readFormat(const uint8_t* p, uint32_t size, Format& f, std::string& error) {
  if (size < 16) {
    error = "fmt chunk of " + std::to_string(size) + " bytes is too small";
    return false;
  }
  f.encoding = u16(p);
  f.channels = u16(p + 2);
  f.rate = u32(p + 4);
  f.blockAlign = u16(p + 12);
  f.bits = u16(p + 14);
  // The extension's length at offset 16 must be at least 22, which with the 18 bytes before it
  // gives the 40 tested. The size test runs first, so the length is read inside the chunk.
  if (f.encoding == kExtensible) {
    // The real encoding is the first two bytes of the sub-format GUID.
    if (size < 40 || u16(p + 16) < 22) {
      error = "extensible fmt chunk is too small";
      return false;
    }
    f.encoding = u16(p + 24);
  }
  if (f.encoding != kPcm && f.encoding != kFloat) {
    error = "encoding " + std::to_string(f.encoding) + " is not PCM or float";
    return false;
  }
  if (f.channels == 0) {
    error = "zero channels";
    return false;
  }
  if (f.channels > 2) {
    error = std::to_string(f.channels) + " channels: only mono and stereo are supported";
    return false;
  }
  if (f.rate == 0 || f.rate > kMaxRate) {
    error = "bad sample rate " + std::to_string(f.rate);
    return false;
  }
  const bool bitsOk = f.encoding == kPcm ? (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32)
                                         : (f.bits == 32 || f.bits == 64);
  if (!bitsOk) {
    error = std::to_string(f.bits) + "-bit " + (f.encoding == kPcm ? "PCM" : "float") + " is not supported";
    return false;
  }
  // Samples must be tightly packed: 24-bit stereo needs 2 × 3 = 6. This also keeps blockAlign
  // above zero, and readWav divides by it.
  if (f.blockAlign != f.channels * (f.bits / 8)) {
    error = "block align " + std::to_string(f.blockAlign) + " does not match " + std::to_string(f.channels) +
            " channels of " + std::to_string(f.bits) + " bits";
    return false;
  }
  return true;
}

// Full scale is symmetric: 1.0 gives 32767 and -1.0 gives -32767. NaN is caught first because
// clamp would let it through.
int16_t fromFloat(double v) {
  if (!(v == v)) return 0;  // NaN
  v = std::clamp(v, -1.0, 1.0);
  return static_cast<int16_t>(std::lrint(v * 32767.0));
}

int16_t decodeOne(const uint8_t* p, const Format& f) {
  if (f.encoding == kFloat) {
    if (f.bits == 32) {
      uint32_t bits = u32(p);
      float v;
      std::memcpy(&v, &bits, 4);
      return fromFloat(v);
    }
    uint64_t bits = uint64_t(u32(p)) | uint64_t(u32(p + 4)) << 32;
    double v;
    std::memcpy(&v, &bits, 8);
    return fromFloat(v);
  }
  switch (f.bits) {
    // 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    case 8: return static_cast<int16_t>((int(p[0]) - 128) * 256);  // 8-bit WAV is unsigned
    case 16: return static_cast<int16_t>(u16(p));
    case 24: return static_cast<int16_t>(u16(p + 1));               // the top two bytes
    default: return static_cast<int16_t>(u16(p + 2));
  }
}

}  // namespace

bool readWav(std::span<const uint8_t> bytes, PcmSamples& out, std::string& error) {
  const uint8_t* p = bytes.data();
  if (bytes.size() < 12) {
    error = "too short for a WAV file (" + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  if (!isTag(p, "RIFF") || !isTag(p + 8, "WAVE")) {
    error = "not a RIFF/WAVE file";
    return false;
  }
  const uint32_t riffSize = u32(p + 4);
  // The RIFF size counts the WAVE tag, so 4 is its minimum. That puts `end` at 12 or more, and
  // `end - pos` below cannot wrap.
  if (riffSize < 4) {
    error = "bad RIFF size " + std::to_string(riffSize);
    return false;
  }
  // Writers often get the RIFF size wrong; the chunks themselves are checked against the buffer.
  const std::size_t end = std::min<std::size_t>(bytes.size(), std::size_t(8) + riffSize);

  Format format;
  bool haveFormat = false, haveData = false;
  std::span<const uint8_t> data;
  std::size_t pos = 12;
  // `pos` never passes `end`. The chunk size is compared with the bytes left, not added to `pos`
  // first, because that sum could overflow a 32-bit size_t.
  while (end - pos >= 8) {
    const uint8_t* id = p + pos;
    const uint32_t size = u32(p + pos + 4);
    pos += 8;
    if (size > end - pos) {
      error = "chunk \"" + tagText(id) + "\" of " + std::to_string(size) + " bytes runs past the end of the file";
      return false;
    }
    if (isTag(id, "fmt ")) {
      if (haveFormat) {
        error = "two fmt chunks";
        return false;
      }
      if (!readFormat(p + pos, size, format, error)) return false;
      haveFormat = true;
    } else if (isTag(id, "data")) {
      if (haveData) {
        error = "two data chunks";
        return false;
      }
      data = bytes.subspan(pos, size);
      haveData = true;
    }
    // A 5-byte body starting at 20 moves `pos` to 25, then the pad byte takes it to 26.
    pos += size;
    // Chunks are padded to an even size; a missing pad byte at the very end is tolerated.
    if (size & 1u) pos = std::min(pos + 1, end);
  }
  if (!haveFormat) {
    error = "no fmt chunk";
    return false;
  }
  if (!haveData) {
    error = "no data chunk";
    return false;
  }
  const std::size_t frames = data.size() / std::size_t(format.blockAlign);  // a partial last frame is dropped
  if (frames == 0) {
    error = "no samples";
    return false;
  }
  // The limit counts samples over both channels, so stereo gets half as many frames as mono. It is
  // tested before the resize, which keeps the allocation bounded.
  if (frames * std::size_t(format.channels) > kMaxClipSamples) {
    error = "too long (" + std::to_string(frames) + " frames)";
    return false;
  }

  out.sampleRate = int(format.rate);
  out.channels = format.channels;
  out.samples.resize(frames * std::size_t(format.channels));
  const std::size_t step = std::size_t(format.bits / 8);
  // Steps by sample, not by frame, which keeps the channels interleaved: in 16-bit stereo, sample
  // 3 is at byte 6, the second channel of frame 1.
  for (std::size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = decodeOne(data.data() + i * step, format);
  return true;
}

}  // namespace eng
