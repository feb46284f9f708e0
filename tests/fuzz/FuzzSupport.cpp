#include "tests/fuzz/FuzzTarget.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Simulation.h"

namespace fuzz {
namespace {
std::map<std::string, Entry>& registry() {
  static std::map<std::string, Entry> r;
  return r;
}

struct Scratch {
  std::filesystem::path path;
  Scratch() {
    const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "tidemaw-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};
}  // namespace

Registration::Registration(const char* name, Entry entry) { registry()[name] = entry; }

const std::map<std::string, Entry>& targets() { return registry(); }

const std::filesystem::path& scratch() {
  static Scratch s;
  return s.path;
}

std::filesystem::path writeInput(std::string_view name, const uint8_t* data, std::size_t size) {
  const std::filesystem::path p = scratch() / std::string(name);
  std::FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return p;
}

void ensureEngine() {
  // Kept to the end of the process: destroyed among the other statics at exit, it would
  // outlive the registries it uses.
  static eng::Simulation* sim = nullptr;
  if (sim) return;
  // Bad inputs are the point: their log lines would only slow the fuzzer down.
  eng::log::setLevel(eng::LogLevel::Off);
  eng::SimulationOptions o;
  o.content = TIDEMAW_CONTENT_DIR;
  o.dataDir = scratch() / "data";
  sim = new eng::Simulation(o);
}

}  // namespace fuzz
