#pragma once
// PNG output of a rendered frame.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace eng {

// RGBA rows, top row first. False with the reason in `error`.
bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba, std::string& error);

}  // namespace eng
