/*
 * Loads models by name on demand and keeps the outcome, good or bad, in a map. A mesh lookup goes
 * through the same model lookup, so asking for one part loads and keeps its whole model. Listing
 * walks the folder afresh and leaves the map alone.
 */
#include "engine/model/ModelLibrary.h"

#include <algorithm>
#include <system_error>

#include "engine/core/SceneLoader.h"

namespace eng {

std::shared_ptr<const ModelData> ModelLibrary::get(std::string_view name, std::string& error) {
  auto it = cache_.find(name);
  if (it == cache_.end()) {
    Entry e;
    const std::filesystem::path file = folder_ / (std::string(name) + ".json");
    // The name is checked before the disk is touched; the path above is only text so far.
    if (!isSafeAssetName(name)) {
      e.error = "bad model name \"" + std::string(name) + "\"";
    } else if (std::error_code ec; !std::filesystem::is_regular_file(file, ec)) {
      e.error = "no model \"" + std::string(name) + "\" (" + file.string() + ")";
    } else {
      auto data = std::make_shared<ModelData>();
      // The model is set only on success, so a null model marks a failed entry below.
      if (loadModelFile(file, std::string(name), *data, e.error)) e.model = std::move(data);
    }
    it = cache_.emplace(std::string(name), std::move(e)).first;
  }
  if (!it->second.model) error = it->second.error;
  return it->second.model;
}

std::shared_ptr<const Mesh> ModelLibrary::mesh(std::string_view meshName, std::string& error) {
  const std::size_t slash = meshName.rfind('/');
  // "props/rock/Top" splits at the last slash into "props/rock" and "Top"; an empty half is
  // refused.
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == meshName.size()) {
    error = "a mesh is named \"model/Part\", got \"" + std::string(meshName) + "\"";
    return nullptr;
  }
  auto model = get(meshName.substr(0, slash), error);
  if (!model) return nullptr;
  const std::string_view partName = meshName.substr(slash + 1);
  const ModelPart* part = model->part(partName);
  if (!part) {
    error = "model \"" + model->name + "\" has no part \"" + std::string(partName) + "\"";
    return nullptr;
  }
  if (!part->mesh) {
    error = "part \"" + std::string(partName) + "\" of model \"" + model->name + "\" is a bare joint with no mesh";
    return nullptr;
  }
  return part->mesh;
}

std::vector<std::string> ModelLibrary::names() const {
  std::vector<std::string> out;
  std::error_code ec;
  // With the error code, a missing folder gives an empty list instead of an exception.
  for (std::filesystem::recursive_directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
    std::filesystem::path rel = std::filesystem::relative(it->path(), folder_, ec);
    rel.replace_extension();
    // Forward slashes on every platform, so "props/rock" can go straight back into get().
    out.push_back(rel.generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace eng
