/*
 * Sets up the one engine, loads scenes into it and runs its frames. The constructor publishes the
 * engine in g_engine, reads the layers and project files, then builds the registered modules; the
 * destructor takes the scene down first and clears g_engine last. A frame moves the clock, takes
 * input, runs the fixed steps, then updates, animates, draws and plays sound, and only after that
 * flushes destroyed objects and loads a requested scene.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/LargePages.h"
#include "engine/core/Log.h"

namespace eng {

namespace {
Engine* g_engine = nullptr;
}

Engine* Engine::current() { return g_engine; }

namespace detail {
namespace {
// Built on first use, so a registration run from another file's static initialiser finds the table
// ready.
std::vector<ModuleEntry>& moduleTable() {
  static std::vector<ModuleEntry> t;
  return t;
}
}  // namespace
bool registerModule(const char* name, int order, ModuleFactory make) {
  moduleTable().push_back({name, order, make});
  return true;
}
std::vector<ModuleEntry> registeredModules() {
  auto t = moduleTable();
  // Ties on order go by name, so the result does not hang on the sequence of registration.
  std::sort(t.begin(), t.end(), [](const ModuleEntry& a, const ModuleEntry& b) {
    return a.order != b.order ? a.order < b.order : std::string_view(a.name) < std::string_view(b.name);
  });
  return t;
}
}  // namespace detail

Engine& engine() {
  if (!g_engine) throw std::logic_error("no engine is running");
  return *g_engine;
}

Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      paths_(Paths::fromProcess(options_.dataDir)),
      prefabs_(options_.content / "prefabs", layers_),
      random_(options_.seed),
      sceneSettings_(std::make_unique<Json>(Json::object())) {
  // Throwing here leaves the running engine's g_engine alone, because the destructor of a
  // half-built object does not run.
  if (g_engine) throw std::logic_error("only one engine runs at a time");
  g_engine = this;
  memory::useLargePages();
  Time::reset();
  if (options_.logToFile && ensureDir(paths_.state)) log::openFile((paths_.state / "tidemaw.log").string());
  ensureDir(paths_.data);
  prefs_ = std::make_unique<Prefs>(paths_.data / "prefs");

  std::string error;
  if (std::filesystem::exists(options_.content / "layers.json") && !layers_.load(options_.content / "layers.json", error)) {
    log::error(error + "; using the default layers");
  }
  Json project;
  if (std::filesystem::exists(options_.content / "project.json")) {
    if (!readJsonFile(options_.content / "project.json", project, error)) {
      log::error(error);
    } else if (project.is_object()) {
      // The type is checked before get, which throws on a mismatch; a firstScene of 3 leaves
      // "menu" in place.
      if (project.contains("identifier") && project["identifier"].is_string()) {
        app_.setIdentifier(project["identifier"].get<std::string>());
      }
      if (project.contains("firstScene") && project["firstScene"].is_string()) {
        firstScene_ = project["firstScene"].get<std::string>();
      }
    }
  }
  AssetKind<Prefab>::name = "prefab";
  AssetKind<Prefab>::loader = [this](std::string_view name, std::string& err) { return prefabs_.get(name, err); };
  // Modules come last, so prefs, layers, the identifier and the prefab loader are in place when
  // they are made.
  for (const auto& m : detail::registeredModules()) modules_.push_back(m.make(*this));
}

Engine::~Engine() {
  // Objects go first: their onDestroy may still use the services.
  scene_.clear();
  modules_.clear();
  // The loader captured this engine, so it must not outlive it.
  AssetKind<Prefab>::loader = nullptr;
  log::closeFile();
  g_engine = nullptr;
}

std::filesystem::path Engine::scenePath(std::string_view name) const {
  return options_.content / "scenes" / (std::string(name) + ".json");
}

bool Engine::loadScene(std::string_view name, std::string* errorOut) {
  std::string error;
  SceneData data;
  if (!isSafeAssetName(name)) {
    error = "bad scene name \"" + std::string(name) + "\"";
  } else if (!std::filesystem::exists(scenePath(name))) {
    error = "no scene \"" + std::string(name) + "\" (" + scenePath(name).string() + ")";
  } else {
    loadSceneFile(scenePath(name), layers_, prefabs_, data, error);
  }
  if (!error.empty()) {
    log::error("scene not loaded: " + error);
    if (errorOut) *errorOut = error;
    return false;
  }
  // The running scene is untouched until the new one has been read into data. Modules hear of the
  // unloading while the old settings and objects are still there.
  for (auto& m : modules_) m->sceneUnloading();
  *sceneSettings_ = data.settings ? std::move(*data.settings) : Json::object();
  scene_.replace(std::string(name), std::move(data.roots));
  for (auto& m : modules_) m->sceneLoaded(*sceneSettings_);
  sceneLoaded.raise(scene_.name());
  memory::adviseHeapGrowth();
  return true;
}

void Engine::frame(float dt) {
  // Read before beginFrame moves the clock, so input gets the time the frame starts from.
  const double startTime = Time::unscaledTime();
  const int steps = Time::beginFrame(dt);
  const int index = int(Time::frameCount() - 1);
  input_.beginFrame(index, startTime);
  if (script_) script_->apply(input_, index, startTime);
  for (auto& m : modules_) m->beginFrame();

  // New rates must be in place before the frame's first callbacks, or one frame would mix two
  // rates.
  scene_.applyRates();
  scene_.runStarts();
  for (int i = 0; i < steps; ++i) {
    Time::state().inFixed = true;
    for (auto& m : modules_) m->fixedStep();
    scene_.dispatch(CbFixedUpdate);
    for (auto& m : modules_) m->afterFixedStep();
    Time::state().inFixed = false;
    // Components added during a step get their start before the next step or the update.
    scene_.runStarts();
  }
  scene_.dispatch(CbUpdate);
  scene_.tickRoutines();
  for (auto& m : modules_) m->animate();
  scene_.dispatch(CbLateUpdate);
  for (auto& m : modules_) m->ui();
  for (auto& m : modules_) m->render();
  for (auto& m : modules_) m->audio();
  scene_.flushDestroyed();
  memory::adviseHeapGrowth();  // what this frame's new objects took, on large pages too
  // The request is taken out before loading, so one made while the scene loads survives until the
  // end of the next frame; a reset afterwards would lose it.
  if (pendingScene_) {
    std::string name = std::move(*pendingScene_);
    pendingScene_.reset();
    loadScene(name);
  }
}

GameObject* instantiate(const Asset<Prefab>& prefab, GameObject* parent) {
  // A missing prefab gives null, so callers have to test the result.
  if (!prefab) {
    log::error("instantiate: no prefab \"" + prefab.name + "\"");
    return nullptr;
  }
  return engine().scene().instantiate(*prefab->root, parent);
}

GameObject* instantiate(const Asset<Prefab>& prefab, vec3 position, quat rotation, GameObject* parent) {
  if (!prefab) {
    log::error("instantiate: no prefab \"" + prefab.name + "\"");
    return nullptr;
  }
  return engine().scene().instantiate(*prefab->root, position, rotation, parent);
}

}  // namespace eng
