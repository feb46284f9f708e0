#pragma once
// Models by name from one folder (content/models): each file is read and built once and
// kept; a broken one is remembered too, so asking again costs nothing and says the same.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/ModelData.h"

namespace eng {

class ModelLibrary {
 public:
  explicit ModelLibrary(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path& folder() const { return folder_; }
  // Null with `error` set when there is no such model or its file is bad.
  std::shared_ptr<const ModelData> get(std::string_view name, std::string& error);
  // One part's mesh by "model/Part" (the model name may have folders; the part has none).
  // Null with `error` set when there is none; a bare joint has no mesh either.
  std::shared_ptr<const Mesh> mesh(std::string_view meshName, std::string& error);
  // Every model file below the folder, as names ("zebra", "props/rock"), sorted.
  std::vector<std::string> names() const;
  void clear() { cache_.clear(); }

 private:
  struct Entry {
    std::shared_ptr<const ModelData> model;
    std::string error;
  };
  std::filesystem::path folder_;
  std::map<std::string, Entry, std::less<>> cache_;
};

}  // namespace eng
