#pragma once
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

// Plays one-shot sounds by clip name on a few child sources "Source1".."SourceN".
class Sounder : public eng::Component {
 public:
  static inline eng::Ref<Sounder> Instance;

  int SourcesCount = 5;
  std::vector<eng::Ref<eng::AudioSource>> sources;

  void awake() override;
  void Refresh();
  void Play(const std::string& name) { Play(name, 1); }
  void Play(const std::string& name, float volume);
  bool IsPlaying(const std::string& name);
  void PlayButtonSound();
  void StopAll();

 private:
  // The clip of that name, or null with one log line per unknown name.
  const eng::Asset<eng::AudioClip>* Lookup(const std::string& name);

  std::set<std::string, std::less<>> warnedMissing_;
};
