#include "engine/desktop/Screenshot.h"

#include <stb_image_write.h>

namespace eng {

bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba, std::string& error) {
  if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4) {
    error = "no picture to write";
    return false;
  }
  // Opaque output: the alpha a blended frame leaves behind means nothing in a screenshot.
  std::vector<uint8_t> opaque = rgba;
  for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  if (!stbi_write_png(file.string().c_str(), width, height, 4, opaque.data(), width * 4)) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace eng
