/*
 * Ties playing sources to voices of the current backend, loads and caches clips, and passes volume
 * changes on. `voiced_` lists the sources that hold a voice, and a source's `slot_` is its index
 * there while its `voice_` is not -1. A first play adds the source to the list, release() takes it
 * out, and a plain stop leaves it there with its voice. Group volumes reach the voices through
 * audio(), which resends parameters that changed, while listener and master volume go to the
 * backend at once.
 */
#include "engine/audio/AudioModule.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "engine/audio/AudioSource.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/OpenAlBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"

namespace eng {

TIDEMAW_MODULE(AudioModule, 500);

AudioModule::AudioModule(Engine& engine) : engine_(engine) {
  if (!engine.options().headless) {
    std::string error;
    backend_ = OpenAlBackend::open(error);
    if (!backend_) log::warn("audio: " + error + "; playing without sound");
  }
  // Catches both the headless case and a failed open, so `backend_` is set from here on and the
  // other methods use it without a check.
  if (!backend_) backend_ = std::make_unique<NullAudioBackend>();
  AssetKind<AudioClip>::name = "audio clip";
  // The loader captures this module, which is why the destructor has to clear it.
  AssetKind<AudioClip>::loader = [this](std::string_view name, std::string& error) { return clip(name, error); };
}

AudioModule::~AudioModule() {
  AssetKind<AudioClip>::loader = nullptr;
  // Sources outlive the module only if something kept them past the scene: cut them loose.
  for (AudioSource* s : voiced_) {
    s->voice_ = -1;
    s->module_ = nullptr;
  }
}

void AudioModule::useBackend(std::unique_ptr<AudioBackend> backend) {
  // A null backend is ignored, which keeps `backend_` non-null.
  if (!backend) return;
  for (AudioSource* s : voiced_) {
    // Voice numbers mean something only to the backend that made them, so they are given back to
    // the old one before it is replaced. A later play sees -1 and asks the new backend for a
    // voice.
    backend_->destroyVoice(s->voice_);
    s->voice_ = -1;
  }
  voiced_.clear();
  backend_ = std::move(backend);
  // clear() keeps the vector's capacity, so the new backend gets room for as many voices as the
  // list already has.
  backend_->reserveVoices(voiced_.capacity());
  // The new backend has not been told the current volumes yet.
  pushListenerGain();
}

// Looks in the cache first, then on disk. A missing file sets `missing` and is not cached, so a
// file added later is found by the next call. A damaged one is cached as a silent clip, which is
// why it is read and logged just once.
std::shared_ptr<const AudioClip> AudioModule::clipAt(const std::string& folder, const std::string& name, bool* missing) {
  const std::string key = folder + "/" + name;
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  const std::filesystem::path file = engine_.contentDir() / folder / (name + ".wav");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    if (missing) *missing = true;
    return nullptr;
  }
  std::string error;
  std::shared_ptr<const AudioClip> c = AudioClip::fromFile(name, file, error);
  if (!c) {
    log::warn("audio: damaged clip " + error);
    c = AudioClip::silent(name);
  }
  cache_.emplace(key, c);
  return c;
}

// The name is checked before it becomes part of a path. Null comes back for a bad name or a
// missing file, both with `error` set; a damaged file gives a silent clip and leaves `error`
// alone.
std::shared_ptr<const AudioClip> AudioModule::clip(std::string_view name, std::string& error) {
  if (!isSafeAssetName(name)) {
    error = "bad audio clip name \"" + std::string(name) + "\"";
    return nullptr;
  }
  bool missing = false;
  auto c = clipAt(kClipFolder, std::string(name), &missing);
  if (missing) {
    error = "no audio clip \"" + std::string(name) + "\" (" +
            (engine_.contentDir() / kClipFolder / (std::string(name) + ".wav")).string() + ")";
  }
  return c;
}

std::vector<Asset<AudioClip>> AudioModule::loadAll(std::string_view folder) {
  std::vector<Asset<AudioClip>> out;
  if (!isSafeAssetName(folder)) {
    log::warn("audio: bad clip folder name \"" + std::string(folder) + "\"");
    return out;
  }
  const std::filesystem::path dir = engine_.contentDir() / folder;
  std::error_code ec;
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // The comparison is case-sensitive: "hit.WAV" is passed over.
    if (it->path().extension() != ".wav" || !it->is_regular_file(ec)) continue;
    names.push_back(it->path().stem().string());
  }
  if (ec) {
    log::warn("audio: cannot list clips in " + dir.string() + " (" + ec.message() + ")");
    return out;
  }
  // Directory iteration has no set order; sorting makes the result the same on any file system.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    if (!isSafeAssetName(n)) continue;
    auto c = clipAt(std::string(folder), n, nullptr);
    // A damaged file arrives here as a silent clip with 0 frames and is left out. It stays in the
    // cache, so clip() still finds it by name.
    if (!c || c->frameCount() == 0) continue;
    out.push_back(Asset<AudioClip>{n, c});
  }
  return out;
}

bool AudioModule::setVolume(float& slot, float volume, const std::string& what) {
  // NaN is the one value unequal to itself. It has to be caught here because std::clamp would hand
  // it back unchanged.
  if (!(volume == volume)) {
    char kept[32];
    std::snprintf(kept, sizeof kept, "%g", double(slot));
    log::warn("audio: " + what + " is not a number; kept at " + kept);
    return false;
  }
  slot = std::clamp(volume, 0.0f, 1.0f);
  return true;
}

// The two volumes multiply: listener 0.5 and master 0.8 give a gain of 0.4, and a listener volume
// of 0 mutes whatever the master is.
void AudioModule::pushListenerGain() { backend_->setListenerGain(listenerVolume_ * masterVolume_); }

void AudioModule::setListenerVolume(float volume) {
  if (setVolume(listenerVolume_, volume, "listener volume")) pushListenerGain();
}

void AudioModule::setMasterVolume(float volume) {
  if (setVolume(masterVolume_, volume, "master volume")) pushListenerGain();
}

void AudioModule::setGroupVolume(std::string_view group, float volume) {
  auto it = std::find_if(groups_.begin(), groups_.end(), [&](const auto& g) { return g.first == group; });
  // A new group starts at 1 before the volume is applied, so a NaN on the first call still adds
  // the group, at 1. Being in the list also stops play() from warning about the name.
  if (it == groups_.end()) it = groups_.insert(groups_.end(), {std::string(group), 1.0f});
  setVolume(it->second, volume, "volume of group \"" + std::string(group) + "\"");
}

float AudioModule::groupVolume(std::string_view group) const {
  for (const auto& [name, v] : groups_) {
    if (name == group) return v;
  }
  return 1.0f;
}

void AudioModule::prepareSource() {
  ++prepared_;
  // Grows at least twofold, so sources prepared one by one do not each cause a reallocation: with
  // capacity 4, the fifth source asks for max(5, 8) = 8.
  if (voiced_.capacity() < prepared_) voiced_.reserve(std::max(prepared_, 2 * voiced_.capacity()));
  backend_->reserveVoices(voiced_.capacity());
}

void AudioModule::sceneUnloading() { prepared_ = 0; }  // the next scene's are counted as they are made

// Needs a non-null clip, which AudioSource::Play checks first. A source that already holds a voice
// restarts on it; otherwise one is made and the source joins `voiced_`.
void AudioModule::play(AudioSource& s) {
  // A misspelt group is heard at full volume whatever the settings say: say so once.
  const bool known = std::any_of(groups_.begin(), groups_.end(), [&](const auto& g) { return g.first == s.group; });
  if (!known && std::find(warnedGroups_.begin(), warnedGroups_.end(), s.group) == warnedGroups_.end()) {
    warnedGroups_.push_back(s.group);
    log::warn("audio: \"" + s.gameObject()->path() + "\" plays in group \"" + s.group +
              "\", which has no volume setting; heard at full volume");
  }
  if (s.voice_ < 0) {
    const int v = backend_->createVoice();
    if (v < 0) {
      if (!warnedNoVoice_) log::warn("audio: the device has no free voice; some sounds are not played");
      // Only the warning is limited to once; the next play asks the device for a voice again.
      warnedNoVoice_ = true;
      return;
    }
    s.voice_ = v;
    s.slot_ = voiced_.size();
    voiced_.push_back(&s);
  }
  // Remembering what the voice is given here keeps audio() from sending the same values again this
  // frame.
  s.synced_ = s.voiceParams();
  if (s.clip->frameCount() == 0) {
    // The voice may still be playing an earlier clip, which has to end even though nothing new
    // starts.
    backend_->stop(s.voice_);  // a damaged file's silent stand-in
    return;
  }
  backend_->play(s.voice_, s.clip.ptr, s.synced_);
}

void AudioModule::stop(AudioSource& s) {
  // The voice is kept, so playing again needs no new one.
  if (s.voice_ >= 0) backend_->stop(s.voice_);
}

void AudioModule::release(AudioSource& s) {
  if (s.voice_ < 0) return;
  backend_->destroyVoice(s.voice_);
  s.voice_ = -1;
  // Removes in constant time by moving the last entry into the gap: releasing B from A, B, C, D
  // leaves A, D, C, and D's slot becomes 1. If the source is itself the last one, it is written
  // over itself and then popped. The order of the list is not kept.
  AudioSource* last = voiced_.back();
  voiced_[s.slot_] = last;
  last->slot_ = s.slot_;
  voiced_.pop_back();
}

bool AudioModule::isPlaying(const AudioSource& s) const { return s.voice_ >= 0 && backend_->isPlaying(s.voice_); }

double AudioModule::position(const AudioSource& s) const { return s.voice_ >= 0 ? backend_->position(s.voice_) : 0; }

// Sound plays on through a pause (time scale 0), as it does on a sound card: a screen shown
// while game time is stopped still plays its jingle. Adverts silence it with the listener volume.
void AudioModule::beginFrame() { backend_->advance(Time::unscaledDeltaTime()); }

void AudioModule::audio() {
  for (AudioSource* s : voiced_) {
    // Parameters are worked out afresh for each voiced source, so changes to its fields or its
    // group's volume need no notification. Comparing with the last values sent spares the backend
    // calls that would change nothing.
    const VoiceParams p = s->voiceParams();
    if (p == s->synced_) continue;
    backend_->setParams(s->voice_, p);
    s->synced_ = p;
  }
}

}  // namespace eng
