/*
 * Exposes the source's fields and its Play and Stop to scene files, and turns them into requests
 * to the audio module. The module is looked up on first need and remembered in `module_`; Stop and
 * the queries use just that pointer, since a source that has not found the module cannot have
 * played. Enabling may start the clip, and disabling gives the voice back.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioModule.h"
#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

using eng::AudioSource;  // the kind's name in scene files is the bare class name

TIDEMAW_COMPONENT(AudioSource) {
  d.field("clip", &AudioSource::clip);
  d.field("volume", &AudioSource::volume);
  d.field("pitch", &AudioSource::pitch);
  d.field("mute", &AudioSource::mute);
  d.field("loop", &AudioSource::loop);
  d.field("playOnAwake", &AudioSource::playOnAwake);
  d.field("group", &AudioSource::group);
  d.method("Play", &AudioSource::Play);
  d.method("Stop", &AudioSource::Stop);
}

namespace eng {

namespace {
// NaN gives the fallback, as std::clamp would let it through.
float clampOr(float v, float lo, float hi, float fallback) { return v == v ? std::clamp(v, lo, hi) : fallback; }
}  // namespace

void AudioSource::prepare() {
  if (AudioModule* m = audioModule()) m->prepareSource();
}

AudioModule* AudioSource::audioModule() {
  // While no engine is current the pointer stays null, and the next call tries again.
  if (!module_ && Engine::current()) module_ = Engine::current()->module<AudioModule>();
  return module_;
}

VoiceParams AudioSource::voiceParams() const {
  VoiceParams p;
  // The volume is clamped before the group is applied: volume 2 in a group at 0.4 gives 1 × 0.4 =
  // 0.4, not 0.8. A NaN volume counts as 1.
  p.gain = mute ? 0.0f : clampOr(volume, 0, 1, 1) * (module_ ? module_->groupVolume(group) : 1.0f);
  p.pitch = clampOr(pitch, kMinPitch, kMaxPitch, 1);
  p.loop = loop;
  return p;
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    if (!warnedOff_) log::warn("AudioSource.Play on \"" + gameObject()->path() + "\": the source is switched off");
    warnedOff_ = true;
    return;
  }
  if (!clip) {
    if (!warnedNoClip_) log::warn("AudioSource.Play on \"" + gameObject()->path() + "\": no clip");
    warnedNoClip_ = true;
    return;
  }
  if (AudioModule* m = audioModule()) m->play(*this);
}

void AudioSource::Stop() {
  if (module_) module_->stop(*this);
}

bool AudioSource::isPlaying() const { return module_ && module_->isPlaying(*this); }

float AudioSource::time() const { return module_ ? float(module_->position(*this)) : 0.0f; }

// Without a clip there is nothing to start: sources made from code get theirs later.
void AudioSource::onEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::onDisable() {
  // Releases the voice instead of just stopping it, so a switched-off source does not use up one
  // of the device's voices.
  if (module_) module_->release(*this);
}

}  // namespace eng
