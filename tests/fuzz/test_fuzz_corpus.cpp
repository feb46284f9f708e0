// Every fuzz target over its seed corpus and its kept crashes (tests/fuzz/corpus/NAME and
// tests/fuzz/crashes/NAME): what a fuzzer once found stays fixed, in every build.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "tests/fuzz/FuzzTarget.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsOf(const std::string& target) {
  std::vector<fs::path> files;
  for (const char* kind : {"corpus", "crashes"}) {
    const fs::path dir = fs::path(TIDEMAW_FUZZ_DIR) / kind / target;
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.is_regular_file()) files.push_back(e.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FuzzCorpus, EveryTargetHasSeedsAndTakesThemAll) {
  ASSERT_GE(fuzz::targets().size(), 11u);
  for (const auto& [name, entry] : fuzz::targets()) {
    SCOPED_TRACE(name);
    const auto files = inputsOf(name);
    EXPECT_GE(files.size(), 5u) << "a target needs a seed corpus in tests/fuzz/corpus/" << name;
    for (const fs::path& f : files) {
      std::ifstream in(f, std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      const std::string bytes = s.str();
      SCOPED_TRACE(f.filename().string());
      EXPECT_EQ(entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
  }
}

}  // namespace
