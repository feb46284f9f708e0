/*
 * Plays named clips from the StaticData::Audio table on a fixed set of child audio sources, so
 * several sounds can overlap. Refresh fills the source list on waking, Play picks a source from
 * it, and Lookup turns names into clips for both Play and IsPlaying. StaticData::Init must have
 * filled the table first, or each name counts as unknown.
 */
#include "game/core/Sounder.h"

#include <string>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/core/StaticData.h"

TIDEMAW_COMPONENT(Sounder) {
  d.field("SourcesCount", &Sounder::SourcesCount);
  d.field("sources", &Sounder::sources);
  d.method("Refresh", &Sounder::Refresh);
  // Play is overloaded, so the cast selects the one-argument form, which plays at full volume.
  d.method("Play", static_cast<void (Sounder::*)(const std::string&)>(&Sounder::Play));
  d.method("PlayButtonSound", &Sounder::PlayButtonSound);
  d.method("StopAll", &Sounder::StopAll);
}

void Sounder::awake() {
  Instance = this;
  Refresh();
}

void Sounder::Refresh() {
  eng::GameObject* self = gameObject();
  if (SourcesCount < 0) {
    eng::log::warn(self->path() + ": Sounder.SourcesCount " + std::to_string(SourcesCount) + " is negative; using 0");
    SourcesCount = 0;
  }
  // Children already on their way out of the scene do not count.
  std::vector<eng::GameObject*> kids;
  for (const auto& c : self->children()) {
    if (!c->destroyQueued()) kids.push_back(c.get());
  }
  sources.clear();
  // With the expected number of children their sources are adopted as they are; any other count
  // discards them all and builds a new set.
  if (int(kids.size()) == SourcesCount) {
    for (auto* s : self->getComponentsInChildren<eng::AudioSource>(true)) sources.emplace_back(s);
    return;
  }
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) eng::destroy(*it);
  eng::Scene& scene = eng::scene();
  for (int i = 1; i <= SourcesCount; ++i) {
    eng::GameObject* go = scene.createObject("Source" + std::to_string(i), self);
    go->transform().setLocalPosition({0, 0, 0});
    auto* src = go->addComponent<eng::AudioSource>();
    src->playOnAwake = false;
    src->loop = false;
    sources.emplace_back(src);
  }
}

const eng::Asset<eng::AudioClip>* Sounder::Lookup(const std::string& name) {
  auto it = StaticData::Audio.find(name);
  if (it != StaticData::Audio.end()) return &it->second;
  // insert reports true only the first time a name is added, which keeps a repeated request from
  // flooding the log.
  if (warnedMissing_.insert(name).second) {
    eng::log::warn(gameObject()->path() + ": Sounder has no clip \"" + name + "\" in the sound folder");
  }
  return nullptr;
}

void Sounder::Play(const std::string& name, float volume) {
  const eng::Asset<eng::AudioClip>* clip = Lookup(name);
  if (!clip) return;
  eng::AudioSource* chosen = nullptr;
  int live = 0;
  for (const auto& r : sources) {
    eng::AudioSource* s = r.get();
    if (!s) continue;
    ++live;
    if (!chosen && !s->isPlaying()) chosen = s;
  }
  if (live == 0) return;
  // All busy: one of them, at random, gives up its sound.
  if (!chosen) {
    // The pick counts live sources only, as pick-- is not reached for an empty reference: with 5
    // live and a pick of 2, the third live one is cut off.
    int pick = eng::random().range(0, live);
    for (const auto& r : sources) {
      if (eng::AudioSource* s = r.get(); s && pick-- == 0) {
        chosen = s;
        break;
      }
    }
  }
  chosen->clip = *clip;
  chosen->volume = volume;
  chosen->Play();
}

bool Sounder::IsPlaying(const std::string& name) {
  const eng::Asset<eng::AudioClip>* clip = Lookup(name);
  if (!clip) return false;
  for (const auto& r : sources) {
    eng::AudioSource* s = r.get();
    // Matches on the clip a source holds now, so a sound whose source was since reused no longer
    // counts.
    if (s && s->clip.ptr == clip->ptr && s->isPlaying()) return true;
  }
  return false;
}

void Sounder::PlayButtonSound() { Play("BtnDown", 1); }

void Sounder::StopAll() {
  for (const auto& r : sources) {
    if (eng::AudioSource* s = r.get(); s && s->isPlaying()) s->Stop();
  }
}
