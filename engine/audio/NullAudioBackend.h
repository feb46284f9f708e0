#pragma once
// No sound device (headless runs, tests, machines without a sound card): nothing is heard,
// but each voice keeps a play position moved by frame time × pitch, so "is playing" lasts
// exactly a clip's length and a run stays the same from one machine to the next.
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace eng {

class NullAudioBackend : public AudioBackend {
 public:
  const char* name() const override { return "null"; }
  int createVoice() override;
  void reserveVoices(std::size_t n) override {
    voices_.reserve(n);
    free_.reserve(n);
  }
  void destroyVoice(int voice) override;
  void play(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) override;
  void stop(int voice) override;
  void setParams(int voice, const VoiceParams& params) override;
  bool isPlaying(int voice) const override;
  double position(int voice) const override;
  void setListenerGain(float gain) override { listenerGain_ = gain; }
  void advance(double seconds) override;

  float listenerGain() const { return listenerGain_; }

 private:
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    double position = 0;
    double length = 0;
    VoiceParams params;
    bool used = false;
    bool playing = false;
  };
  Voice* at(int voice);
  const Voice* at(int voice) const;

  std::vector<Voice> voices_;
  std::vector<int> free_;
  float listenerGain_ = 1;
};

}  // namespace eng
