#pragma once
// RIFF/WAVE reader. Files come from disk and from modders, so every size is checked against
// the buffer before it is read; anything odd is an error message, never a crash.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace eng {

struct PcmSamples {
  int sampleRate = 0;
  int channels = 0;              // 1 or 2
  std::vector<int16_t> samples;  // interleaved, 16-bit whatever the file held
};

// PCM 8/16/24/32-bit integer and 32/64-bit float, mono or stereo, any rate; unknown chunks
// are skipped. Returns false with `error` set when the bytes are not a WAV file we can play.
bool readWav(std::span<const uint8_t> bytes, PcmSamples& out, std::string& error);

// Upper bound on the samples of one clip (about 6 minutes of 48 kHz stereo): a bigger
// header is a broken or hostile file, not a sound effect.
inline constexpr std::size_t kMaxClipSamples = std::size_t(1) << 25;

}  // namespace eng
