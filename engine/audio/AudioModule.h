#pragma once
// The audio module: picks the output (OpenAL, or the null backend when headless or when no
// device opens), loads clips by name from content/sound, gives playing sources their voices,
// and holds the volumes: the listener volume (0 mutes everything, as adverts do), the
// player's master volume over it, and a volume per source group ("effects", "music").
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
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
  // One more source that may play: the voice lists get room for it now, so that a first play
  // in the middle of the game allocates nothing.
  void prepareSource();
  void sceneUnloading() override;

  // content/sound/NAME.wav, loaded once and kept. A missing file is null with `error` set;
  // a damaged one is logged once and loads as a silent clip.
  std::shared_ptr<const AudioClip> clip(std::string_view name, std::string& error);
  // Every readable *.wav of content/FOLDER, named by file name without the extension, in
  // byte order of the names. Damaged files are logged and skipped.
  std::vector<Asset<AudioClip>> loadAll(std::string_view folder);

  // 0..1 over every source; values outside are clamped, a NaN is logged and ignored.
  void setListenerVolume(float volume);
  float listenerVolume() const { return listenerVolume_; }
  // The player's overall setting, kept apart from the listener volume so that muting and
  // unmuting for an advert leaves it alone. Heard: listener × master. Same clamping and NaN rule.
  void setMasterVolume(float volume);
  float masterVolume() const { return masterVolume_; }
  // A volume per group of sources; "effects" and "music" exist from the start at 1, other
  // names are added when first set. Playing sources take a change at the end of the frame.
  void setGroupVolume(std::string_view group, float volume);
  // 1 for a group never set.
  float groupVolume(std::string_view group) const;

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
  std::size_t prepared_ = 0;  // sources made in the scene so far
  bool setVolume(float& slot, float volume, const std::string& what);
  void pushListenerGain();

  float listenerVolume_ = 1;
  float masterVolume_ = 1;
  std::vector<std::pair<std::string, float>> groups_{{"effects", 1.0f}, {"music", 1.0f}};
  std::vector<std::string> warnedGroups_;  // unknown group names already logged
  bool warnedNoVoice_ = false;
};

}  // namespace eng
