#pragma once
// OpenAL Soft output. Sources are 2D (relative to the listener, at its position): the game's
// sounds are interface and creature sounds, not positioned in the world.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace eng {

class OpenAlBackend : public AudioBackend {
 public:
  // The default output device; null with `error` set when none opens (no sound card).
  static std::unique_ptr<OpenAlBackend> open(std::string& error);
  // A loopback device that mixes only when render() asks, in stereo float at `sampleRate`:
  // deterministic output for tests and tools.
  static std::unique_ptr<OpenAlBackend> openLoopback(int sampleRate, std::string& error);
  ~OpenAlBackend() override;

  const char* name() const override { return "openal"; }
  const std::string& deviceName() const { return deviceName_; }
  int createVoice() override;
  void destroyVoice(int voice) override;
  void play(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) override;
  void stop(int voice) override;
  void setParams(int voice, const VoiceParams& params) override;
  bool isPlaying(int voice) const override;
  double position(int voice) const override;
  void setListenerGain(float gain) override;

  // Loopback only: mixes `frames` stereo frames into `out` (2 × frames floats).
  bool render(float* out, int frames);

 private:
  OpenAlBackend() = default;
  bool start(void* device, const int* attributes, std::string& error);
  void makeCurrent() const;
  unsigned bufferFor(const std::shared_ptr<const AudioClip>& clip);
  unsigned source(int voice) const;

  struct Buffer {
    std::shared_ptr<const AudioClip> clip;  // held, so the address is never reused for another clip
    unsigned id = 0;
  };
  // ALCdevice / ALCcontext / the loopback render function, kept opaque so AL headers stay here.
  void* device_ = nullptr;
  void* context_ = nullptr;
  void* render_ = nullptr;
  std::string deviceName_;
  std::vector<unsigned> sources_;  // by voice; 0 = free
  std::vector<Buffer> buffers_;
};

}  // namespace eng
