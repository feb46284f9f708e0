#pragma once
// A sound clip: decoded 16-bit samples, loaded from content/sound/NAME.wav by name
// (eng::Asset<AudioClip> fields) or made from samples by code.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace eng {

class AudioClip {
 public:
  // From the bytes of a WAV file; null with `error` set when they are not a playable WAV.
  static std::shared_ptr<AudioClip> fromWav(std::string name, std::span<const uint8_t> bytes, std::string& error);
  static std::shared_ptr<AudioClip> fromFile(std::string name, const std::filesystem::path& file, std::string& error);
  // Interleaved samples; null with `error` for a bad rate, channel count or length.
  static std::shared_ptr<AudioClip> fromSamples(std::string name, int sampleRate, int channels,
                                                std::vector<int16_t> samples, std::string& error);

  // No samples: what a damaged file loads as, so a scene naming it still runs, silently.
  static std::shared_ptr<AudioClip> silent(std::string name);

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  const std::vector<int16_t>& samples() const { return samples_; }
  int64_t frameCount() const { return int64_t(samples_.size()) / channels_; }
  // Seconds at pitch 1.
  double length() const { return double(frameCount()) / sampleRate_; }

 private:
  AudioClip() = default;
  std::string name_;
  int sampleRate_ = 1;
  int channels_ = 1;
  std::vector<int16_t> samples_;
};

// WAV files larger than this are refused before they are read.
inline constexpr std::uintmax_t kMaxWavFileBytes = 128u << 20;

}  // namespace eng
