/*
 * Works out the data, config and state folders and sets damaged files aside. An explicit folder
 * wins over the environment; otherwise each absolute XDG value is used, and the home folder fills
 * in for the rest. Nothing is created until ensureDir() is called.
 */
#include "engine/platform/Paths.h"

#include <algorithm>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "engine/core/Log.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

std::string envOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Relative XDG values must be ignored, so only absolute ones count.
bool usable(const std::string& dir) { return !dir.empty() && fs::path(dir).is_absolute(); }

fs::path homeDir(const std::string& home) {
  if (usable(home)) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && usable(pw->pw_dir ? pw->pw_dir : "")) {
    return pw->pw_dir;
  }
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  log::warn("HOME is not set and the user has no home folder; keeping files under " + cwd.string());
  return cwd;
}

// With home /home/u and no usable value, ".config" gives /home/u/.config/tidemaw; a value of /cfg
// gives /cfg/tidemaw.
fs::path xdgDir(const std::string& value, const fs::path& home, const char* fallback) {
  return (usable(value) ? fs::path(value) : home / fallback) / "tidemaw";
}

}  // namespace

PathEnv PathEnv::fromProcess() {
  return {envOrEmpty("HOME"), envOrEmpty("XDG_DATA_HOME"), envOrEmpty("XDG_CONFIG_HOME"),
          envOrEmpty("XDG_STATE_HOME")};
}

Paths Paths::resolve(const PathEnv& env, const fs::path& dataDir) {
  if (!dataDir.empty()) {
    std::error_code ec;
    // Made absolute now, so a later change of working directory does not move the folders.
    fs::path dir = fs::absolute(dataDir, ec);
    if (ec) dir = dataDir;
    return {dir, dir, dir};
  }
  // Only look the home folder up when some XDG value needs it.
  fs::path home;
  if (!usable(env.dataHome) || !usable(env.configHome) || !usable(env.stateHome)) {
    home = homeDir(env.home);
  }
  return {xdgDir(env.dataHome, home, ".local/share"), xdgDir(env.configHome, home, ".config"),
          xdgDir(env.stateHome, home, ".local/state")};
}

Paths Paths::fromProcess(const fs::path& dataDir) { return resolve(PathEnv::fromProcess(), dataDir); }

bool ensureDir(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The return value of create_directories() is also false for a folder that already exists, so
  // only ec tells a failure.
  if (ec) log::error("cannot create folder " + dir.string() + ": " + ec.message());
  return !ec;
}

std::string keepDamagedCopy(const fs::path& file, fs::path& dest, int keep) {
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const std::string prefix = file.filename().string() + ".damaged-";
  std::vector<uint64_t> kept;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // At most 18 digits are accepted, which fit a uint64_t, so stoull() below cannot overflow and
    // throw.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 || name.size() > prefix.size() + 18) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    kept.push_back(std::stoull(digits));
  }
  std::sort(kept.begin(), kept.end());
  // The oldest go first; the one being kept now makes `keep`.
  for (std::size_t i = 0; i + std::size_t(std::max(keep, 1)) <= kept.size(); ++i) {
    // With keep at 5 and copies 1 to 5, only 1 goes, leaving room for the new one. A keep below 1
    // counts as 1.
    fs::remove_all(dir / (prefix + std::to_string(kept[i])), ec);
  }
  // Removed numbers are still in the list, so counting goes on from the newest even when every old
  // copy was deleted.
  dest = dir / (prefix + std::to_string(kept.empty() ? 1 : kept.back() + 1));
  fs::rename(file, dest, ec);
  return ec ? "cannot rename to " + dest.string() + ": " + ec.message() : "";
}

}  // namespace eng
