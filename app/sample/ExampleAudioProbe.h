#pragma once
// Watches a sound source and counts what it hears; optionally plays it every few seconds.
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

class ExampleAudioProbe : public eng::Component {
 public:
  eng::Ref<eng::AudioSource> source;
  float every = 0;                 // seconds between plays; 0: the source plays by itself
  std::vector<std::string> clips;  // every clip of the "sound" folder, seen at start
  int plays = 0;
  int playingFrames = 0;
  int ends = 0;

  void start() override;
  void update() override;
  void Replay();

 private:
  bool wasPlaying_ = false;
};
