// Prefs::save against the bare durable write it is built on (write, fsync, rename of the same
// bytes), for a store the size of the game's: the budget is that the two stay close.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/platform/Prefs.h"

namespace {

namespace fs = std::filesystem;

struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string tmpl = (fs::temp_directory_path() / "tidemaw-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

// About what the game keeps: progress, settings and a few one-off flags.
void fillGameKeys(eng::Prefs& p) {
  p.setInt("Level", 7);
  p.setInt("Experience", 15230);
  p.setInt("Coins", 4821);
  p.setInt("MissionIndex", 12);
  p.setInt("HerdSize", 5);
  p.setInt("BabyCount", 2);
  p.setInt("MusicOn", 1);
  p.setInt("SoundOn", 1);
  p.setInt("Quality", 2);
  p.setInt("RateShown", 0);
  p.setInt("AdsRemoved", 0);
  p.setString("PlayerName", "Sobek");
}

void BM_PrefsSave(benchmark::State& state) {
  TempFolder dir;
  eng::Prefs prefs(dir.path / "prefs");
  fillGameKeys(prefs);
  int coins = 0;
  for (auto _ : state) {
    prefs.setInt("Coins", ++coins);  // a real save always follows a change
    if (!prefs.save()) {
      state.SkipWithError("save failed");
      break;
    }
  }
}
BENCHMARK(BM_PrefsSave)->Unit(benchmark::kMicrosecond);

void BM_BareWriteFsyncRename(benchmark::State& state) {
  TempFolder dir;
  const fs::path file = dir.path / "prefs", tmp = dir.path / "prefs.tmp";
  std::string bytes;
  {
    eng::Prefs prefs(file);
    fillGameKeys(prefs);
    if (!prefs.save()) state.SkipWithError("save failed");
    std::ostringstream s;
    s << std::ifstream(file, std::ios::binary).rdbuf();
    bytes = s.str();
  }
  for (auto _ : state) {
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) &&
              ::fsync(fd) == 0;
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), file.c_str()) != 0) {
      state.SkipWithError("write failed");
      break;
    }
    // save() also flushes the folder so the rename itself survives a power cut; this row shows
    // what that part alone costs.
    if (state.range(0)) {
      const int dirFd = ::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dirFd < 0 || ::fsync(dirFd) != 0) state.SkipWithError("folder flush failed");
      if (dirFd >= 0) ::close(dirFd);
    }
  }
  state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_BareWriteFsyncRename)->ArgName("syncFolder")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
