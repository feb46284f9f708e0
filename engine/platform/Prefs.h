#pragma once
// The player's saved values: ints and strings by key. Values change in memory; save() writes them
// durably, so a crash or power cut at any moment leaves either the old or the new file, and a
// damaged file is kept aside and reported, never silently dropped. Main thread only.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

namespace eng {

class Prefs {
 public:
  enum class LoadOutcome {
    Fresh,                // no file yet
    Loaded,               // the main file was good
    RestoredFromBackup,   // the main file was missing or damaged; the backup was good
    DamagedStartedEmpty,  // nothing good was left; damaged copies were kept aside
  };

  // The points between the steps of save(), in order: temp file written and flushed, current
  // file linked (or copied) as the next backup, backup renamed into place, temp renamed over the
  // file. The backup steps are skipped when there is no verified main file to keep.
  enum class SaveStep { TempWritten, BackupLinked, BackupReplaced, Replaced };
  // Crash tests set this to stop a process between steps; null in the game.
  static inline void (*onSaveStep)(SaveStep) = nullptr;
  // After each completed save; the browser front end copies the file to lasting storage.
  static inline void (*onSaved)() = nullptr;

  // Loads at once; never throws. The outcome tells what was found.
  explicit Prefs(std::filesystem::path file);

  // A key holding the other type reads as the default.
  int getInt(std::string_view key, int def = 0) const;
  void setInt(std::string_view key, int v);
  std::string getString(std::string_view key, std::string_view def = "") const;
  void setString(std::string_view key, std::string_view v);
  bool hasKey(std::string_view key) const;
  void deleteKey(std::string_view key);
  void deleteAll();

  // Writes the store durably; on failure logs why and returns false (the old file stays).
  bool save();

  // Sorted keys; ints as numbers, strings as strings.
  nlohmann::json toJson() const;
  LoadOutcome loadOutcome() const { return outcome_; }

 private:
  using Value = std::variant<int, std::string>;
  using Values = std::map<std::string, Value, std::less<>>;

  void load();
  // False when the file is missing or damaged; for a damaged one `trouble` says what and where it went.
  bool tryLoad(const std::filesystem::path& file, std::string& trouble);
  void separateBackup();
  void set(std::string_view key, Value v);

  std::filesystem::path file_;
  Values values_;
  LoadOutcome outcome_ = LoadOutcome::Fresh;
  // The backup only ever receives a main file we verified or wrote ourselves.
  bool mainVerified_ = false;
  // The main file is damaged and could not be moved aside: save() keeps it until it can.
  bool damagedInPlace_ = false;
};

}  // namespace eng
