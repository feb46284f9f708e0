#pragma once
// The settings file's volumes into the audio module: master, and the effects and music groups.
// Shared by the desktop and browser front ends.
#include "engine/audio/AudioModule.h"
#include "engine/core/Engine.h"
#include "engine/desktop/Settings.h"

namespace eng {

// Settings already refused bad values (each fell back with a log line); these are 0..1.
inline void applyVolumes(Engine& engine, const Settings& s) {
  AudioModule* audio = engine.module<AudioModule>();
  if (!audio) return;
  audio->setMasterVolume(s.masterVolume);
  audio->setGroupVolume("effects", s.effectsVolume);
  audio->setGroupVolume("music", s.musicVolume);
}

}  // namespace eng
