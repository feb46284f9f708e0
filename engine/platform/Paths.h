#pragma once
// Where the game keeps its files: progress, settings and logs, per the XDG base-directory rules.
#include <filesystem>
#include <string>

namespace eng {

// The environment values that decide the folders; an empty string means unset.
struct PathEnv {
  std::string home;
  std::string dataHome;    // XDG_DATA_HOME
  std::string configHome;  // XDG_CONFIG_HOME
  std::string stateHome;   // XDG_STATE_HOME

  static PathEnv fromProcess();
};

struct Paths {
  std::filesystem::path data;    // progress (prefs)
  std::filesystem::path config;  // settings
  std::filesystem::path state;   // logs

  // A non-empty dataDir (from --data-dir) puts all three folders directly in it.
  static Paths resolve(const PathEnv& env, const std::filesystem::path& dataDir = {});
  static Paths fromProcess(const std::filesystem::path& dataDir = {});
};

// Creates the folder and its parents. On failure logs which folder and why, and returns false.
bool ensureDir(const std::filesystem::path& dir);

}  // namespace eng
