/*
 * Polls a sound source once a frame, counting the frames in which it plays and the times it falls
 * silent. Replay() can restart it on a timer set in start(), which also lists the names of the
 * clips found.
 */
#include "app/sample/ExampleAudioProbe.h"

#include "engine/audio/AudioModule.h"
#include "engine/core/Describe.h"
#include "engine/core/Engine.h"

TIDEMAW_COMPONENT(ExampleAudioProbe) {
  d.field("source", &ExampleAudioProbe::source);
  d.field("every", &ExampleAudioProbe::every);
  d.field("clips", &ExampleAudioProbe::clips);
  d.field("plays", &ExampleAudioProbe::plays);
  d.field("playingFrames", &ExampleAudioProbe::playingFrames);
  d.field("ends", &ExampleAudioProbe::ends);
  d.method("Replay", &ExampleAudioProbe::Replay);
}

void ExampleAudioProbe::start() {
  clips.clear();
  if (auto* audio = eng::engine().module<eng::AudioModule>()) {
    for (const auto& clip : audio->loadAll(eng::AudioModule::kClipFolder)) clips.push_back(clip.name);
  }
  // The first replay comes after one full interval, not at once.
  if (every > 0) invokeRepeating("Replay", every, every);
}

void ExampleAudioProbe::update() {
  const bool playing = source && source->isPlaying();
  if (playing) ++playingFrames;
  // Counts the change from playing to silent between two updates. A sound that ends and is
  // replayed within one frame adds no end.
  if (wasPlaying_ && !playing) ++ends;
  wasPlaying_ = playing;
}

void ExampleAudioProbe::Replay() {
  if (!source) return;
  source->Play();
  ++plays;
}
