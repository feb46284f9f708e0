#pragma once
// The audio module: picks the output (OpenAL, or the null backend when headless or when no
// device opens), loads clips by name from content/sound, gives playing sources their voices,
// and holds the listener volume (0 mutes everything, as adverts do).
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Asset.h"
#include "engine/core/Module.h"

namespace eng {

class AudioSource;

class AudioModule : public Module {
 public:
  // The folder of the content that Asset<AudioClip> names are looked up in.
  static constexpr const char* kClipFolder = "sound";

  explicit AudioModule(Engine& engine);
  ~AudioModule() override;

  // "openal" or "null".
  const char* backendName() const { return backend_->name(); }
  AudioBackend& backend() { return *backend_; }
  // Swaps the output (tests, tools): every source loses its voice and is stopped first.
  void useBackend(std::unique_ptr<AudioBackend> backend);

  // content/sound/NAME.wav, loaded once and kept. A missing file is null with `error` set;
  // a damaged one is logged once and loads as a silent clip.
  std::shared_ptr<const AudioClip> clip(std::string_view name, std::string& error);
  // Every readable *.wav of content/FOLDER, named by file name without the extension, in
  // byte order of the names. Damaged files are logged and skipped.
  std::vector<Asset<AudioClip>> loadAll(std::string_view folder);

  // 0..1 over every source; values outside are clamped, a NaN is logged and ignored.
  void setListenerVolume(float volume);
  float listenerVolume() const { return listenerVolume_; }

  // Sources that hold a voice now (they have played since they were last switched on).
  std::size_t voiceCount() const { return voiced_.size(); }

  void beginFrame() override;
  void audio() override;

 private:
  friend class AudioSource;
  void play(AudioSource& s);
  void stop(AudioSource& s);
  void release(AudioSource& s);
  bool isPlaying(const AudioSource& s) const;
  double position(const AudioSource& s) const;
  std::shared_ptr<const AudioClip> clipAt(const std::string& folder, const std::string& name, bool* missing);

  Engine& engine_;
  std::unique_ptr<AudioBackend> backend_;
  std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> cache_;  // by "folder/name"
  std::vector<AudioSource*> voiced_;
  float listenerVolume_ = 1;
  bool warnedNoVoice_ = false;
};

}  // namespace eng
