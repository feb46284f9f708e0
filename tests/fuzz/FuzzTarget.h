#pragma once
// One reader of outside or stored data as a fuzz target. Under `make fuzz` each target is its
// own libFuzzer program; in the normal build every target is linked into one test program
// that feeds it each file of its seed corpus and of its kept crashes (tests/fuzz/).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace fuzz {

using Entry = int (*)(const uint8_t* data, std::size_t size);
struct Registration {
  Registration(const char* name, Entry entry);
};

// Every target linked into this program, by name.
const std::map<std::string, Entry>& targets();

// A scratch folder of this process for readers that take a file; made once, removed at exit.
const std::filesystem::path& scratch();
// Writes the input as the named file in the scratch folder and returns its path.
std::filesystem::path writeInput(std::string_view name, const uint8_t* data, std::size_t size);
// One engine over the game's own content, for readers that resolve names against it.
void ensureEngine();

}  // namespace fuzz

#define TIDEMAW_FUZZ_CAT2(a, b) a##b
#define TIDEMAW_FUZZ_CAT(a, b) TIDEMAW_FUZZ_CAT2(a, b)

#ifdef TIDEMAW_LIBFUZZER
#define TIDEMAW_FUZZ_TARGET(name)                                                           \
  static int fuzzOne(const uint8_t* data, std::size_t size);                                \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) { return fuzzOne(data, size); } \
  static int fuzzOne(const uint8_t* data, std::size_t size)
#else
#define TIDEMAW_FUZZ_TARGET(name)                                                           \
  static int TIDEMAW_FUZZ_CAT(fuzz_, name)(const uint8_t* data, std::size_t size);           \
  static ::fuzz::Registration TIDEMAW_FUZZ_CAT(reg_, name)(#name, &TIDEMAW_FUZZ_CAT(fuzz_, name)); \
  static int TIDEMAW_FUZZ_CAT(fuzz_, name)(const uint8_t* data, std::size_t size)
#endif
