#pragma once
// The project's layer names (content/layers.json): layer numbers 0..31 by name.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

class Layers {
 public:
  static constexpr int kCount = 32;
  Layers();  // only "Default" (0)
  // Reads {"layers": ["Default", ...]}; on failure keeps the defaults and returns false.
  bool load(const std::filesystem::path& file, std::string& error);
  int layer(std::string_view name) const;  // -1 when unknown
  const std::string& name(int layer) const;

 private:
  std::array<std::string, kCount> names_;
};

}  // namespace eng
