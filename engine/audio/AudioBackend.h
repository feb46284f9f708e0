#pragma once
// What the audio module asks of a sound output. A voice plays one clip at a time; the
// module gives each playing AudioSource one voice. All calls come from the main thread.
#include <memory>

#include "engine/audio/AudioClip.h"

namespace eng {

struct VoiceParams {
  float gain = 1;   // 0..1, mute already applied
  float pitch = 1;  // kMinPitch..kMaxPitch
  bool loop = false;
  friend bool operator==(const VoiceParams&, const VoiceParams&) = default;
};

inline constexpr float kMinPitch = 0.01f;
inline constexpr float kMaxPitch = 16.0f;

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual const char* name() const = 0;

  // -1 when no voice can be made (the device ran out).
  virtual int createVoice() = 0;
  // Room for this many voices, so creating them later allocates nothing (a hint).
  virtual void reserveVoices(std::size_t) {}
  virtual void destroyVoice(int voice) = 0;
  // Starts the clip from its beginning (again, if it was playing).
  virtual void play(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) = 0;
  virtual void stop(int voice) = 0;
  virtual void setParams(int voice, const VoiceParams& params) = 0;
  virtual bool isPlaying(int voice) const = 0;
  // Seconds into the clip; 0 when stopped.
  virtual double position(int voice) const = 0;
  virtual void setListenerGain(float gain) = 0;
  // Once a frame, before any component runs, with the frame time.
  virtual void advance(double seconds) {}
};

}  // namespace eng
