#pragma once
// Scene and prefab files. A scene file is {"objects": [object, ...], "settings": {...}};
// a prefab file is one object. Objects are built detached; nothing runs until the scene
// adopts them, so a bad file leaves the running scene untouched.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"

namespace eng {

struct Prefab {
  std::string name;
  std::unique_ptr<GameObject> root;  // a template: outside any scene, never run
};

// Scene and asset names come from data: no absolute paths, no "." or ".." segments.
bool isSafeAssetName(std::string_view name);

class PrefabLibrary {
 public:
  PrefabLibrary(std::filesystem::path dir, const Layers& layers) : dir_(std::move(dir)), layers_(layers) {}
  // Loaded once and kept; null with `error` set when missing or bad.
  std::shared_ptr<const Prefab> get(std::string_view name, std::string& error);
  void clear() { cache_.clear(); }

 private:
  std::filesystem::path dir_;
  const Layers& layers_;
  std::map<std::string, std::shared_ptr<const Prefab>, std::less<>> cache_;
  std::set<std::string, std::less<>> loading_;
};

struct SceneData {
  std::vector<std::unique_ptr<GameObject>> roots;
  std::unique_ptr<Json> settings;  // the file's "settings"; null when it has none
};

// Returns false with one message naming file, line, object path and field.
bool loadSceneFile(const std::filesystem::path& file, const Layers& layers, PrefabLibrary& prefabs, SceneData& out,
                   std::string& error);
bool loadPrefabFile(const std::filesystem::path& file, const Layers& layers, PrefabLibrary& prefabs,
                    std::unique_ptr<GameObject>& out, std::string& error);

}  // namespace eng
