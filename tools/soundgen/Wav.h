#pragma once
// 16-bit PCM mono RIFF/WAVE: the plainest form every reader accepts.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/soundgen/Synth.h"

namespace soundgen {

std::vector<uint8_t> encodeWav(const Clip& clip);

// Writes through a temporary file and a rename, so a failed run never leaves a half clip that
// the build would take as up to date. False with `error` set on failure.
bool writeWav(const std::filesystem::path& file, const Clip& clip, std::string& error);

}  // namespace soundgen
