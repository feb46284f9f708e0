#pragma once
// A sound source on a scene object: plays its clip at its volume and pitch, once or looped.
// Switching the source or its object off stops it; switching it on again plays from the
// start when playOnAwake is set (and it has a clip). Sources are not positioned: every one
// is heard alike. Each source belongs to a volume group ("effects", "music"), so the player's
// settings can turn one kind of sound down without touching the other.
#include <string>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"

namespace eng {

class AudioModule;

class AudioSource : public Component {
 public:
  Asset<AudioClip> clip;
  float volume = 1;  // 0..1
  float pitch = 1;   // speed and tone; clamped to kMinPitch..kMaxPitch
  bool mute = false;  // silent, but the play position goes on
  bool loop = false;
  bool playOnAwake = true;
  std::string group = "effects";  // the volume group it is heard in


  // From the start of the clip (again, if it is playing). A switched-off source or one
  // without a clip does nothing but log it, once.
  void Play();
  void Stop();
  bool isPlaying() const;
  // Seconds into the clip; 0 when not playing.
  float time() const;

  // What the voice gets: mute, clamping and the group's volume applied, read every frame.
  VoiceParams voiceParams() const;

  void prepare() override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend class AudioModule;
  AudioModule* audioModule();

  AudioModule* module_ = nullptr;
  int voice_ = -1;
  std::size_t slot_ = 0;  // place in the module's list of voiced sources
  VoiceParams synced_;
  bool warnedOff_ = false;
  bool warnedNoClip_ = false;
};

}  // namespace eng
