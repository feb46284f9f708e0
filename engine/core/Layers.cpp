#include "engine/core/Layers.h"

#include "engine/core/JsonText.h"

namespace eng {

Layers::Layers() { names_[0] = "Default"; }

bool Layers::load(const std::filesystem::path& file, std::string& error) {
  nlohmann::json j;
  if (!readJsonFile(file, j, error)) return false;
  if (!j.is_object() || !j.contains("layers") || !j["layers"].is_array() || j["layers"].size() > kCount) {
    error = file.string() + ": expected {\"layers\": [up to 32 names]}";
    return false;
  }
  std::array<std::string, kCount> names;
  for (std::size_t i = 0; i < j["layers"].size(); ++i) {
    const auto& n = j["layers"][i];
    if (!n.is_string()) {
      error = file.string() + ": layer " + std::to_string(i) + " is not a name";
      return false;
    }
    names[i] = n.get<std::string>();
  }
  names_ = names;
  return true;
}

int Layers::layer(std::string_view name) const {
  if (name.empty()) return -1;
  for (int i = 0; i < kCount; ++i) {
    if (names_[i] == name) return i;
  }
  return -1;
}

const std::string& Layers::name(int layer) const {
  static const std::string none;
  return layer >= 0 && layer < kCount ? names_[layer] : none;
}

}  // namespace eng
