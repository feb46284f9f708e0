#pragma once
// The engine context: one per process run, reachable from game code through the free
// functions below. It owns the scene, the platform services and the frame loop.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Layers.h"
#include "engine/core/Module.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/Input.h"
#include "engine/platform/InputScript.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Random.h"

namespace eng {

struct EngineOptions {
  std::filesystem::path content;  // scenes/, prefabs/, layers.json, project.json
  std::filesystem::path dataDir;  // empty: the XDG folders
  uint64_t seed = 1;
  bool logToFile = true;
  bool headless = true;  // no window, no sound device: modules pick their null backends
};

class Engine {
 public:
  explicit Engine(EngineOptions options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The live engine; null when there is none.
  static Engine* current();

  Scene& scene() { return scene_; }
  Random& random() { return random_; }
  Input& input() { return input_; }
  Prefs& prefs() { return *prefs_; }
  Application& app() { return app_; }
  PrefabLibrary& prefabs() { return prefabs_; }
  const Layers& layers() const { return layers_; }
  const Paths& paths() const { return paths_; }
  const std::filesystem::path& contentDir() const { return options_.content; }
  const Json& sceneSettings() const { return *sceneSettings_; }
  const EngineOptions& options() const { return options_; }
  // The scene a run starts with when none is asked for: project.json's "firstScene", else "menu".
  const std::string& firstScene() const { return firstScene_; }

  // Loads at once (start-up and tests). On failure the running scene is left as it was.
  bool loadScene(std::string_view name, std::string* error = nullptr);
  // Loads at the end of the current frame.
  void requestScene(std::string name) { pendingScene_ = std::move(name); }
  std::filesystem::path scenePath(std::string_view name) const;

  void setInputScript(std::optional<InputScript> script) { script_ = std::move(script); }
  void frame(float dt);

  template <class M>
  M* module() const {
    for (const auto& m : modules_) {
      if (auto* x = dynamic_cast<M*>(m.get())) return x;
    }
    return nullptr;
  }

  Event<const std::string&> sceneLoaded;

 private:
  EngineOptions options_;
  std::string firstScene_ = "menu";
  Paths paths_;
  Layers layers_;
  PrefabLibrary prefabs_;
  Random random_;
  Input input_;
  Application app_;
  std::unique_ptr<Prefs> prefs_;
  std::optional<InputScript> script_;
  std::vector<std::unique_ptr<Module>> modules_;
  std::unique_ptr<Json> sceneSettings_;  // never null
  std::optional<std::string> pendingScene_;
  Scene scene_;  // last: its objects go before the services they may use
};

// ---- shortcuts for game code (main thread, with a live engine) ----
Engine& engine();
inline Scene& scene() { return engine().scene(); }
inline Random& random() { return engine().random(); }
inline Input& input() { return engine().input(); }
inline Prefs& prefs() { return engine().prefs(); }
inline Application& app() { return engine().app(); }
inline void loadScene(std::string name) { engine().requestScene(std::move(name)); }
inline void destroy(GameObject* go) { engine().scene().destroy(go); }
inline void destroy(Component* c) { engine().scene().destroy(c); }
inline void keepAcrossLoads(GameObject* go) { engine().scene().keepAcrossLoads(go); }
inline GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr) {
  return engine().scene().instantiate(original, parent);
}
GameObject* instantiate(const Asset<Prefab>& prefab, GameObject* parent = nullptr);
GameObject* instantiate(const Asset<Prefab>& prefab, vec3 position, quat rotation, GameObject* parent = nullptr);

}  // namespace eng
