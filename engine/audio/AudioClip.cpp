/*
 * Builds clips in a chain: a file is read into memory, its bytes are decoded to 16-bit samples,
 * and the samples are checked before a clip is made. A failing step returns null with the reason
 * in `error`, and the file step puts the path in front of that reason. The silent clip goes round
 * the chain and its checks, so it can exist without samples.
 */
#include "engine/audio/AudioClip.h"

#include <fstream>
#include <system_error>

#include "engine/audio/WavReader.h"

namespace eng {

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<int16_t> samples, std::string& error) {
  if (sampleRate <= 0 || sampleRate > 768000) {
    error = "bad sample rate " + std::to_string(sampleRate);
    return nullptr;
  }
  if (channels != 1 && channels != 2) {
    error = std::to_string(channels) + " channels: only mono and stereo are supported";
    return nullptr;
  }
  // The channel check has to come first, as this divides by the count. Stereo with 5 samples
  // leaves 5 % 2 = 1, half a frame, and is refused.
  if (samples.empty() || samples.size() % std::size_t(channels) != 0 || samples.size() > kMaxClipSamples) {
    error = "bad sample count " + std::to_string(samples.size());
    return nullptr;
  }
  // The constructor is private, so std::make_shared could not call it.
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = std::move(name);
  clip->sampleRate_ = sampleRate;
  clip->channels_ = channels;
  clip->samples_ = std::move(samples);
  return clip;
}

// The default rate and channel count of 1 keep the divisions in frameCount() and length() defined:
// 0 / 1 gives 0 frames and 0 seconds.
std::shared_ptr<AudioClip> AudioClip::silent(std::string name) {
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = std::move(name);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::fromWav(std::string name, std::span<const uint8_t> bytes, std::string& error) {
  PcmSamples pcm;
  if (!readWav(bytes, pcm, error)) return nullptr;
  return fromSamples(std::move(name), pcm.sampleRate, pcm.channels, std::move(pcm.samples), error);
}

std::shared_ptr<AudioClip> AudioClip::fromFile(std::string name, const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = file.string() + ": cannot read (" + ec.message() + ")";
    return nullptr;
  }
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > kMaxWavFileBytes) {
    error = file.string() + ": " + std::to_string(size) + " bytes is too big for a sound clip";
    return nullptr;
  }
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
  std::ifstream in(file, std::ios::binary);
  // A file that has shrunk since its size was taken ends the read early, which counts as a failure
  // too.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
    error = file.string() + ": cannot read";
    return nullptr;
  }
  auto clip = fromWav(std::move(name), bytes, error);
  if (!clip) error = file.string() + ": " + error;
  return clip;
}

}  // namespace eng
