/*
 * Simulates playback by arithmetic: play() notes the clip's length, and advance() moves the
 * positions until a clip ends or wraps. A voice number is an index into `voices_`; destroyed ones
 * wait in `free_` to be used again. Calls on an unknown or destroyed number do nothing, or report
 * a stopped voice.
 */
#include "engine/audio/NullAudioBackend.h"

#include <cmath>

namespace eng {

NullAudioBackend::Voice* NullAudioBackend::at(int voice) {
  return voice >= 0 && std::size_t(voice) < voices_.size() && voices_[std::size_t(voice)].used ? &voices_[std::size_t(voice)] : nullptr;
}
const NullAudioBackend::Voice* NullAudioBackend::at(int voice) const {
  // The cast is sound because the non-const version changes nothing itself.
  return const_cast<NullAudioBackend*>(this)->at(voice);
}

int NullAudioBackend::createVoice() {
  int v;
  if (!free_.empty()) {
    v = free_.back();
    free_.pop_back();
  } else {
    v = int(voices_.size());
    voices_.emplace_back();
  }
  voices_[std::size_t(v)] = Voice{};
  voices_[std::size_t(v)].used = true;
  return v;
}

void NullAudioBackend::destroyVoice(int voice) {
  // Resetting the voice drops its clip and clears `used`, so destroying it a second time finds
  // nothing and cannot put the number in `free_` twice.
  if (Voice* v = at(voice)) {
    *v = Voice{};
    free_.push_back(voice);
  }
}

void NullAudioBackend::play(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) {
  Voice* v = at(voice);
  if (!v || !clip) return;
  v->clip = clip;
  v->length = clip->length();
  v->position = 0;
  v->params = params;
  // A clip of length 0 does not start, which also keeps advance() from taking fmod by 0.
  v->playing = v->length > 0;
}

void NullAudioBackend::stop(int voice) {
  if (Voice* v = at(voice)) {
    v->playing = false;
    v->position = 0;
  }
}

void NullAudioBackend::setParams(int voice, const VoiceParams& params) {
  if (Voice* v = at(voice)) v->params = params;
}

bool NullAudioBackend::isPlaying(int voice) const {
  const Voice* v = at(voice);
  return v && v->playing;
}

double NullAudioBackend::position(int voice) const {
  const Voice* v = at(voice);
  return v && v->playing ? v->position : 0;
}

void NullAudioBackend::advance(double seconds) {
  for (Voice& v : voices_) {
    if (!v.playing) continue;
    v.position += seconds * double(v.params.pitch);
    if (v.position < v.length) continue;
    if (v.params.loop) {
      // Keeps the overshoot, even across several lengths: a 2 s clip at 1.9 s moved by 0.5 s
      // reaches 2.4 and goes on from 0.4.
      v.position = std::fmod(v.position, v.length);
    } else {
      v.playing = false;
      v.position = 0;
    }
  }
}

}  // namespace eng
