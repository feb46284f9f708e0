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

// Keeps a damaged file for a later look as <file>.damaged-N, N one past the newest copy kept,
// and removes the oldest copies so that at most `keep` remain. Returns "" with the new name in
// `dest`, or why the file could not be moved (it is then still in place).
std::string keepDamagedCopy(const std::filesystem::path& file, std::filesystem::path& dest, int keep = 5);

}  // namespace eng
