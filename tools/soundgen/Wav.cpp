/*
 * Builds a complete WAV image in memory and then puts it on disk in one write. The encoder lays
 * down a 44-byte header and the samples through small helpers that emit the least significant byte
 * first, whatever the machine's own byte order. The writer adds the file handling and turns a
 * failed step into a message.
 */
#include "tools/soundgen/Wav.h"

#include <fstream>
#include <string>
#include <system_error>

namespace soundgen {
namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
// The array size of 5 admits four-character literals only; their terminating zero is not written.
void tag(std::vector<uint8_t>& out, const char (&t)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
}

}  // namespace

std::vector<uint8_t> encodeWav(const Clip& clip) {
  // 100 samples make 200 data bytes, a RIFF size of 236 and a file of 244 bytes.
  const auto dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
  const auto rate = static_cast<uint32_t>(clip.sampleRate);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  tag(out, "RIFF");
  put32(out, 36 + dataBytes);  // everything after this field
  tag(out, "WAVE");
  tag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);         // integer PCM
  put16(out, 1);         // mono
  put32(out, rate);
  put32(out, rate * 2);  // bytes per second
  put16(out, 2);         // bytes per frame
  put16(out, 16);        // bits per sample
  tag(out, "data");
  put32(out, dataBytes);
  for (int16_t s : clip.samples) put16(out, static_cast<uint16_t>(s));
  return out;  // data is an even number of bytes: no pad byte needed
}

bool writeWav(const std::filesystem::path& file, const Clip& clip, std::string& error) {
  const std::vector<uint8_t> bytes = encodeWav(clip);
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) {
    error = file.parent_path().string() + ": cannot be created: " + ec.message();
    return false;
  }
  std::filesystem::path temp = file;
  temp += ".part";
  {
    // The enclosing block closes the stream before the rename. A failed open or write leaves the
    // stream in error, so the flush test below catches those too.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      error = temp.string() + ": cannot be written";
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    // The message is built before the clean-up, because remove overwrites ec.
    error = file.string() + ": cannot be written: " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace soundgen
