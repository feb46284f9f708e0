// The prefs store and the data folders: exact round trips, every kind of damaged file, and
// processes killed in the middle of a save.
#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"

namespace eng {

// GoogleTest finds this through argument-dependent lookup, so it has to sit in the enum's own
// namespace, eng, outside the anonymous one. Failed comparisons then print a name instead of a
// number.
void PrintTo(Prefs::LoadOutcome o, std::ostream* os) {
  // Indexed by the enumerator's integer value, so the order here must match the enum's, and a new
  // enumerator needs its name added here.
  static const char* names[] = {"Fresh", "Loaded", "RestoredFromBackup", "DamagedStartedEmpty"};
  *os << names[int(o)];
}

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Outcome = Prefs::LoadOutcome;

// A file that cannot be opened reads as an empty string, the same as an empty file, so comparing
// with non-empty bytes also proves that the file is there.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// when this returns. The length comes from the view, so NUL bytes are written too.
void writeBytes(const fs::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// Path += appends without a separator, unlike /, so "prefs" with ".bak" gives the sibling
// "prefs.bak" and not a file inside a folder.
fs::path withSuffix(fs::path p, std::string_view suffix) { return p += suffix; }

// Written independently of the engine's writer, so the file layout itself is under test.
std::string prefsFile(std::string_view body) {
  // Bitwise CRC-32 in its reflected form: it starts from all ones and is inverted when printed. It
  // covers the body only, not the header.
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : body) {
    crc ^= b;
    // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in only for a set bit, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  // The longest header fits: 16 characters up to the checksum, 8 hex digits, a space, at most 20
  // digits of a 64-bit size, the newline and the closing NUL make 47.
  char header[64];
  std::snprintf(header, sizeof header, "tidemaw-prefs 1 %08x %zu\n", unsigned(~crc), body.size());
  return header + std::string(body);
}

// Gives each test its own empty folder and collects what the engine logs, so tests can check both
// the files left on disk and the messages about them.
class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place with a unique name and creates the folder, so it needs a
    // writable buffer, and the string holds the real path afterwards.
    std::string tmpl = ::testing::TempDir() + "tidemaw-prefs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    file_ = dir_ / "prefs";
    log::setStderrLevel(LogLevel::Off);
    // The sink captures this fixture, so TearDown has to remove it before the fixture is
    // destroyed.
    log::setSink([this](LogLevel level, std::string_view line) {
      logs_.emplace_back(line);
      if (level >= LogLevel::Warn) ++warnings_;
    });
  }
  void TearDown() override {
    log::setSink(nullptr);
    log::setStderrLevel(LogLevel::Warn);
    // The hook is static and would otherwise carry over into the next test.
    Prefs::onSaveStep = nullptr;
    fs::remove_all(dir_);
  }

  // Both fragments must occur in the same line; two lines with one fragment each do not count.
  bool logged(std::string_view a, std::string_view b = "") const {
    for (const auto& line : logs_) {
      if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) return true;
    }
    return false;
  }

  // A main file with {"coins": 2} and a backup with {"coins": 1}.
  void saveTwice(const fs::path& file) {
    // The second save turns the first file into the backup, which is why tests that lose the main
    // file expect coins to be 1. A failed ASSERT leaves only this helper, not the test that called
    // it.
    Prefs p(file);
    p.setInt("coins", 1);
    ASSERT_TRUE(p.save());
    p.setInt("coins", 2);
    ASSERT_TRUE(p.save());
  }

  fs::path dir_, file_;
  // Holds lines of every level the sink receives, while warnings_ counts just those at Warn or
  // above.
  std::vector<std::string> logs_;
  int warnings_ = 0;
};

TEST_F(PrefsTest, EveryValueSurvivesTheFileExactly) {
  // The two ends of the int range, and an empty key, which is a key like the others.
  const std::pair<std::string, int> ints[] = {
      {"zero", 0}, {"minusOne", -1}, {"min", INT_MIN}, {"max", INT_MAX}, {"", 7}};
  // The string with a NUL is built with an explicit length of 3, since a plain literal would end
  // at the "a".
  const std::pair<std::string, std::string> strings[] = {
      {"quotes", "say \"hi\" \\ 'there'"},
      {"lines", "one\ntwo\r\n\tthree"},
      {"unicode", "крокодил 🐊 ワニ"},
      {"ключ 🐊", "unicode key"},
      {"nul", std::string("a\0b", 3)},
      {"empty", ""},
      {"key with \"quotes\"\n", "x"},
  };
  {
    // This store goes out of scope before the file is opened again, so q can know the values only
    // from disk.
    Prefs p(file_);
    EXPECT_EQ(p.loadOutcome(), Outcome::Fresh);
    for (const auto& [k, v] : ints) p.setInt(k, v);
    for (const auto& [k, v] : strings) p.setString(k, v);
    ASSERT_TRUE(p.save());
  }
  ASSERT_TRUE(fs::is_regular_file(file_));
  Prefs q(file_);
  EXPECT_EQ(q.loadOutcome(), Outcome::Loaded);
  // The default 12345 is none of the stored values, so a lost key cannot pass for a kept one. The
  // strings use "default" for the same reason, which matters for the stored empty string.
  for (const auto& [k, v] : ints) EXPECT_EQ(q.getInt(k, 12345), v) << k;
  for (const auto& [k, v] : strings) EXPECT_EQ(q.getString(k, "default"), v) << k;
  // 5 ints and 7 strings make 12 entries: no key was merged with another and none was added.
  EXPECT_EQ(q.toJson().size(), std::size(ints) + std::size(strings));
  EXPECT_EQ(warnings_, 0);  // a first save and a good load are quiet
}

// An emptied store is a valid file and not a missing one: it must load as Loaded, and the coins
// still held by the backup must not come back.
TEST_F(PrefsTest, EmptiedStoreSavesAndReloadsEmpty) {
  saveTwice(file_);
  Prefs p(file_);
  p.deleteAll();
  ASSERT_TRUE(p.save());
  Prefs q(file_);
  EXPECT_EQ(q.loadOutcome(), Outcome::Loaded);
  EXPECT_EQ(q.toJson(), json::object());
  EXPECT_FALSE(q.hasKey("coins"));
}

// The getters return the caller's default both for a missing key and for a value of the other
// type; nothing is converted.
TEST_F(PrefsTest, KeysAndTypesBehave) {
  Prefs p(file_);
  p.setInt("level", 3);
  p.setString("name", "Sobek");
  EXPECT_TRUE(p.hasKey("level"));
  EXPECT_EQ(p.getString("level", "none"), "none");  // an int is not a string
  EXPECT_EQ(p.getInt("name", -5), -5);              // nor a string an int
  EXPECT_EQ(p.getInt("missing"), 0);
  EXPECT_EQ(p.getString("missing"), "");
  p.setString("level", "three");  // setting replaces the type too
  EXPECT_EQ(p.getString("level"), "three");
  EXPECT_EQ(p.getInt("level", -1), -1);
  p.deleteKey("name");
  // Deleting a key that does not exist changes nothing.
  p.deleteKey("never there");
  EXPECT_FALSE(p.hasKey("name"));
  EXPECT_EQ(p.toJson().dump(), R"({"level":"three"})");
}

// Keys go in as b, c, a and come out in key order, and the string "7" keeps its quotes, so it
// stays distinct from an int.
TEST_F(PrefsTest, ToJsonIsSortedAndTyped) {
  Prefs p(file_);
  p.setString("b", "7");
  p.setInt("c", -3);
  p.setInt("a", 1);
  EXPECT_EQ(p.toJson().dump(), R"({"a":1,"b":"7","c":-3})");
}

TEST_F(PrefsTest, ValuesStayInMemoryUntilSaved) {
  Prefs p(file_);
  p.setInt("coins", 9);
  // A second store on the same path sees only what is on disk, and the next check shows that
  // opening a store does not create the file.
  EXPECT_EQ(Prefs(file_).loadOutcome(), Outcome::Fresh);
  EXPECT_FALSE(fs::exists(file_));
  ASSERT_TRUE(p.save());
  EXPECT_EQ(Prefs(file_).getInt("coins"), 9);
}

TEST_F(PrefsTest, ReadsAFileWrittenByAnotherWriter) {
  // The spaces in this JSON show that the reader accepts any valid body whose length and checksum
  // match, not just the engine's own formatting.
  writeBytes(file_, prefsFile(R"({"coins": 7, "name": "Sobek", "big": 2147483647})"));
  Prefs p(file_);
  EXPECT_EQ(p.loadOutcome(), Outcome::Loaded);
  EXPECT_EQ(p.getInt("coins"), 7);
  EXPECT_EQ(p.getInt("big"), INT_MAX);
  EXPECT_EQ(p.getString("name"), "Sobek");
}

TEST_F(PrefsTest, InvalidUtf8IsRepairedAndStillSaves) {
  {
    Prefs p(file_);
    // The literal is split because a hex escape takes as many hex digits as follow: without the
    // split, the "e" of "ek" would become part of the escape.
    p.setString("name", "Sob\xFF" "ek");
    p.setInt("bad\xC0key", 1);
    EXPECT_TRUE(logged("not valid UTF-8"));
    ASSERT_TRUE(p.save());
  }
  Prefs q(file_);
  // The one invalid byte became one U+FFFD replacement character. The key below is repaired the
  // same way, so it must be looked up by its repaired name.
  EXPECT_EQ(q.getString("name"), "Sob\uFFFD" "ek");
  EXPECT_EQ(q.getInt("bad\uFFFDkey"), 1);
}

// One way to spoil a file. The lambdas capture nothing, so they convert to the plain function
// pointer, and a case may ignore the good bytes and build its own.
struct DamageCase {
  const char* name;
  std::string (*bytes)(const std::string& good);  // from a good file holding {"coins": 2}
  const char* problem;                            // what the log line must say
};

// Bodies passed through prefsFile carry a matching length and checksum, so they get past those
// checks and reach the ones on the JSON and its values. Cases that edit g keep the old header. The
// offsets follow the header text: "tidemaw-prefs" is 13 characters, "tidemaw-prefs 1" is 15, and
// cutting at 20 ends inside the checksum.
const DamageCase kDamage[] = {
    {"empty file", [](const std::string&) { return std::string(); }, "empty"},
    {"truncated data", [](const std::string& g) { return g.substr(0, g.size() - 4); }, "truncated"},
    {"truncated header", [](const std::string& g) { return g.substr(0, 20); }, "malformed header"},
    {"bytes appended", [](const std::string& g) { return g + "}"; }, "unexpected bytes"},
    {"garbage bytes", [](const std::string&) { return std::string("\0\xFF\x13garbage\n\x80", 12); },
     "not a prefs file"},
    {"wrong header", [](const std::string& g) { return "tidemaw-prefz" + g.substr(13); },
     "not a prefs file"},
    {"newer version", [](const std::string& g) { return "tidemaw-prefs 2" + g.substr(15); },
     "unsupported format version 2"},
    {"checksum mismatch",
     [](const std::string& g) {
       std::string b = g;
       // The length stays the same and the JSON stays valid, so the checksum alone can reveal the
       // change.
       b[b.find("2", b.find('\n'))] = '3';  // the value, not the header
       return b;
     },
     "checksum mismatch"},
    {"invalid JSON", [](const std::string&) { return prefsFile(R"({"coins": )"); }, "invalid JSON"},
    {"not an object", [](const std::string&) { return prefsFile("[1, 2]"); }, "not a JSON object"},
    {"float value", [](const std::string&) { return prefsFile(R"({"coins": 1.5})"); },
     "not an int or a string"},
    {"bool value", [](const std::string&) { return prefsFile(R"({"coins": true})"); },
     "not an int or a string"},
    {"int above range", [](const std::string&) { return prefsFile(R"({"coins": 2147483648})"); },
     "not an int or a string"},
    {"int below range", [](const std::string&) { return prefsFile(R"({"coins": -2147483649})"); },
     "not an int or a string"},
    {"nested value", [](const std::string&) { return prefsFile(R"({"coins": {"a": 1}})"); },
     "not an int or a string"},
    {"number beyond a double", [](const std::string&) { return prefsFile(R"({"coins": 1e400})"); },
     "number overflow"},
    {"NUL and garbage after the data", [](const std::string&) { return prefsFile(std::string("{\"coins\": 2}\0junk", 17)); },
     "a NUL byte"},
    {"unsigned value beyond 64 bits", [](const std::string&) { return prefsFile(R"({"coins": 18446744073709551615})"); },
     "not an int or a string"},
    {"deep nesting", [](const std::string&) { return prefsFile("{\"coins\": " + std::string(100000, '[') + std::string(100000, ']') + "}"); },
     "nested deeper"},
};

TEST_F(PrefsTest, DamagedFileIsKeptAsideAndTheBackupUsed) {
  for (const DamageCase& c : kDamage) {
    for (const bool withBackup : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (withBackup ? ", with backup" : ", no backup"));
      // Each combination gets its own folder, so the kept copy is number 1 every time.
      const fs::path sub = dir_ / (std::string(c.name) + (withBackup ? "-b" : ""));
      fs::create_directory(sub);
      const fs::path file = sub / "prefs";
      saveTwice(file);
      if (!withBackup) fs::remove(withSuffix(file, ".bak"));
      const std::string damaged = c.bytes(readBytes(file));
      writeBytes(file, damaged);
      // Drops the lines logged by the two setup saves, so the count below covers the damaged load
      // alone.
      logs_.clear();

      Prefs p(file);
      EXPECT_TRUE(logged(file.string() + " is damaged", c.problem));
      const fs::path aside = withSuffix(file, ".damaged-1");
      EXPECT_EQ(readBytes(aside), damaged);
      EXPECT_EQ(logs_.size(), 1u) << "one line tells the damage, where it went and what was loaded";
      if (withBackup) {
        EXPECT_EQ(p.loadOutcome(), Outcome::RestoredFromBackup);
        EXPECT_EQ(p.toJson(), json({{"coins", 1}}));
        EXPECT_TRUE(logged(file.string() + " is damaged", "restored from the backup"));
        // The main file is the backup's copy again, so the next start loads it quietly.
        logs_.clear();
        EXPECT_EQ(Prefs(file).loadOutcome(), Outcome::Loaded);
        EXPECT_TRUE(logs_.empty());
      } else {
        // The damaged file was moved aside, not copied, so nothing is left under the main name
        // until the next save.
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(p.loadOutcome(), Outcome::DamagedStartedEmpty);
        EXPECT_EQ(p.toJson(), json::object());
      }
      // Play goes on and saves again, without touching the kept copy.
      p.setInt("coins", 5);
      ASSERT_TRUE(p.save());
      EXPECT_EQ(Prefs(file).getInt("coins"), 5);
      EXPECT_EQ(readBytes(aside), damaged);
    }
  }
}

TEST_F(PrefsTest, UnreadableFileIsKeptAside) {
  saveTwice(file_);
  fs::remove(file_);
  fs::create_directory(file_);  // reading a folder fails like an unreadable file
  Prefs p(file_);
  EXPECT_TRUE(logged(file_.string() + " is damaged"));
  // The folder itself was renamed, so whatever stands in the file's place is kept aside, even when
  // it cannot be read.
  EXPECT_TRUE(fs::is_directory(withSuffix(file_, ".damaged-1")));
  EXPECT_EQ(p.loadOutcome(), Outcome::RestoredFromBackup);
  EXPECT_EQ(p.getInt("coins"), 1);
}

TEST_F(PrefsTest, EachDamagedCopyIsKept) {
  // No save happens here, so there is no backup to fall back on. The first load moves its file
  // away, and the second round creates a new one that must get the next number.
  for (const char* bytes : {"first damage", "second damage"}) {
    writeBytes(file_, bytes);
    EXPECT_EQ(Prefs(file_).loadOutcome(), Outcome::DamagedStartedEmpty);
  }
  EXPECT_EQ(readBytes(withSuffix(file_, ".damaged-1")), "first damage");
  EXPECT_EQ(readBytes(withSuffix(file_, ".damaged-2")), "second damage");
}

// A folder already full of damaged copies once made the damaged main file be saved over.
TEST_F(PrefsTest, OnlyTheNewestDamagedCopiesAreKeptAndTheDamagedFileIsNeverSavedOver) {
  for (int n = 1; n <= 1000; ++n) writeBytes(withSuffix(file_, ".damaged-" + std::to_string(n)), "old " + std::to_string(n));
  writeBytes(file_, "fresh damage");
  {
    Prefs p(file_);
    EXPECT_EQ(p.loadOutcome(), Outcome::DamagedStartedEmpty);
    p.setInt("coins", 7);
    EXPECT_TRUE(p.save());
  }
  // Numbers 1 to 1000 were taken, so the fresh damage becomes 1001 and replaces no older copy.
  EXPECT_EQ(readBytes(withSuffix(file_, ".damaged-1001")), "fresh damage");
  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator(dir_)) {
    if (e.path().filename().string().find(".damaged-") != std::string::npos) kept.push_back(e.path().filename().string());
  }
  // The names sort as text, not as numbers, so 1000 and 1001 come before 997. The five highest
  // numbers remain.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"prefs.damaged-1000", "prefs.damaged-1001", "prefs.damaged-997",
                                            "prefs.damaged-998", "prefs.damaged-999"}));
  EXPECT_EQ(Prefs(file_).getInt("coins"), 7);
}

TEST_F(PrefsTest, MissingFileFallsBackToTheBackup) {
  saveTwice(file_);
  fs::remove(file_);
  Prefs p(file_);
  EXPECT_EQ(p.loadOutcome(), Outcome::RestoredFromBackup);
  EXPECT_EQ(p.getInt("coins"), 1);
  EXPECT_TRUE(logged("backup", file_.string()));
}

TEST_F(PrefsTest, DamagedFileAndBackupBothKeptThenEmpty) {
  saveTwice(file_);
  writeBytes(file_, "x");
  writeBytes(withSuffix(file_, ".bak"), "y");
  Prefs p(file_);
  EXPECT_EQ(p.loadOutcome(), Outcome::DamagedStartedEmpty);
  EXPECT_EQ(p.toJson(), json::object());
  EXPECT_EQ(readBytes(withSuffix(file_, ".damaged-1")), "x");
  // The backup's kept copy is named after the backup, so it cannot collide with the main file's
  // copy of the same number.
  EXPECT_EQ(readBytes(withSuffix(file_, ".bak.damaged-1")), "y");
  EXPECT_TRUE(logged(file_.string(), "no good copy"));
}

TEST_F(PrefsTest, FailedSaveKeepsThePreviousFile) {
  saveTwice(file_);
  // A folder with something in it can neither be opened for writing nor be removed by a plain
  // delete, so the save has to fail before it touches the main file.
  fs::create_directories(withSuffix(file_, ".tmp") / "blocker");  // the temp file cannot be made
  Prefs p(file_);
  p.setInt("coins", 3);
  EXPECT_FALSE(p.save());
  EXPECT_TRUE(logged("not saved", file_.string()));
  EXPECT_EQ(Prefs(file_).getInt("coins"), 2);
}

TEST_F(PrefsTest, SaveFailsCleanlyWhenTheFolderCannotExist) {
  // A regular file stands where a parent folder is needed, so the folders for the store cannot be
  // created.
  writeBytes(dir_ / "plain-file", "");
  Prefs p(dir_ / "plain-file" / "sub" / "prefs");
  p.setInt("coins", 1);
  EXPECT_FALSE(p.save());
  EXPECT_TRUE(logged("not saved"));
}

// Three distinguishable complete contents; a torn mix of two matches none of them.
void fill(Prefs& p, int n) {
  // Without this, the key of the previous content, such as "only1", would remain and the result
  // would match none of the contents.
  p.deleteAll();
  p.setInt("counter", n);
  p.setString("text", std::string(4000 + n, char('a' + n)));
  p.setInt("only" + std::to_string(n), n);
}

// Must build just what fill stores for the same n. For n = 2 that is counter 2, 4002 times 'c' and
// the key "only2", so length, letter and key name all tell the contents apart.
json content(int n) {
  return {{"counter", n}, {"text", std::string(4000 + n, char('a' + n))}, {"only" + std::to_string(n), n}};
}

// Also finds copies of the backup, since "prefs.bak.damaged-1" contains the same fragment.
bool anyDamagedCopy(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().find(".damaged-") != std::string::npos) return true;
  }
  return false;
}

// Set in the forked child and read by its save hook, which is a lambda without captures.
Prefs::SaveStep g_exitAt;

// For 0, 1 and 2 earlier saves and each of the four steps, a child process saves content 0 and
// exits at that step. The parent then loads what is on disk and works out from the two numbers
// what it must find.
TEST_F(PrefsTest, StoppingAtEachSaveStepLeavesOldOrNewContent) {
  using Step = Prefs::SaveStep;
  for (const int savesBefore : {0, 1, 2}) {
    for (const Step step : {Step::TempWritten, Step::BackupLinked, Step::BackupReplaced, Step::Replaced}) {
      SCOPED_TRACE("saves before: " + std::to_string(savesBefore) + ", step " + std::to_string(int(step)));
      fs::remove_all(dir_);
      fs::create_directory(dir_);
      for (int n = 1; n <= savesBefore; ++n) {
        Prefs p(file_);
        fill(p, n);
        ASSERT_TRUE(p.save());
      }
      // The hook and the new content are set in the child's copy of memory, so the parent's own
      // stores run without the hook.
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        g_exitAt = step;
        Prefs::onSaveStep = [](Step s) {
          // _exit ends the process on the spot: no destructors, no rest of the save, and no test
          // teardown that would delete the folder the parent is about to inspect.
          if (s == g_exitAt) _exit(42);
        };
        Prefs p(file_);
        fill(p, 0);
        // Reached only if the chosen step never came: 0 means that the save completed, 1 that it
        // failed.
        _exit(p.save() ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      // Every step is taken once a verified file exists; the very first save has no backup.
      if (savesBefore > 0 || step == Step::TempWritten || step == Step::Replaced) {
        EXPECT_EQ(WEXITSTATUS(status), 42);
      }
      // With no earlier save the backup steps are not taken, so a child told to stop at
      // BackupLinked finishes its save and exits with 0; the new content is then in place.
      const bool replaced = step == Step::Replaced || WEXITSTATUS(status) == 0;
      Prefs q(file_);
      // The main file is never missing, so no stop ever needs the backup.
      EXPECT_EQ(q.loadOutcome(), replaced || savesBefore > 0 ? Outcome::Loaded : Outcome::Fresh);
      if (replaced) {
        EXPECT_EQ(q.toJson(), content(0));
      } else if (savesBefore > 0) {
        EXPECT_EQ(q.toJson(), content(savesBefore));
      }
      // Checked after the load, because a child stopped in mid-save had no chance to clean up its
      // temp files.
      EXPECT_FALSE(fs::exists(withSuffix(file_, ".tmp")));
      EXPECT_FALSE(fs::exists(withSuffix(file_, ".bak.tmp")));
      // Read on its own, the backup is the save before the current file, once there was one.
      const bool backupUpdated = savesBefore > 0 && step >= Step::BackupReplaced;
      // After 2 saves, a stop at TempWritten leaves content 1 in the backup, and a stop at
      // BackupReplaced leaves content 2. After 1 save, a stop at TempWritten gives 0, meaning no
      // backup yet. The comparison above relies on the enumerators being declared in the order the
      // steps happen.
      const int backupOf = backupUpdated ? savesBefore : savesBefore - 1;
      const fs::path bak = withSuffix(file_, ".bak");
      // A stop after the backup was linked left both names on one file; once loaded they are
      // two, so damage to the main file cannot take the backup with it.
      if (fs::exists(bak)) EXPECT_FALSE(fs::equivalent(file_, bak));
      if (backupOf > 0) {
        EXPECT_EQ(Prefs(bak).toJson(), content(backupOf));
      } else {
        EXPECT_FALSE(fs::exists(bak));
      }
      EXPECT_FALSE(anyDamagedCopy(dir_));
    }
  }
}

// Write end of the pipe to the parent, set in the child for its save hook.
int g_stepPipe = -1;

TEST_F(PrefsTest, KillingASavingProcessNeverLosesTheStore) {
  {
    Prefs p(file_);  // both the file and its backup hold a good store from the start
    fill(p, 2);
    ASSERT_TRUE(p.save());
    fill(p, 1);
    ASSERT_TRUE(p.save());
  }
  // A fixed seed repeats the same byte counts on every run, though the exact moment of each kill
  // still depends on scheduling.
  std::mt19937 rng(20240601);
  for (int kill = 0; kill < 200; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // If the child kept a read end, its writes would not fail once the parent is gone, and it
      // would block on a full pipe instead of ending.
      close(fds[0]);
      // A byte before each save and at each of its steps, so the kill lands in every phase of a
      // save rather than mostly between saves.
      g_stepPipe = fds[1];
      Prefs::onSaveStep = [](Prefs::SaveStep) {
        if (write(g_stepPipe, "s", 1) != 1) _exit(1);
      };
      Prefs p(file_);
      for (int n = 0; n < 100000; ++n) {
        // Alternates contents 1 and 2, so both the main file and the backup must hold one of these
        // two whenever the kill lands.
        fill(p, 1 + n % 2);
        if (write(g_stepPipe, "s", 1) != 1) _exit(1);
        p.save();
      }
      _exit(0);
    }
    // While the parent holds a write end, read would never report the end of the pipe, and a child
    // that died early would hang the test instead of failing the check on n.
    close(fds[1]);
    char buf[32];
    // Between 1 and 20 bytes, so k - got always fits the 32-byte buffer. A read may return fewer
    // bytes than asked for, hence the loop.
    const size_t k = 1 + rng() % 20;
    for (size_t got = 0; got < k;) {
      const ssize_t n = read(fds[0], buf, k - got);
      ASSERT_GT(n, 0);
      got += size_t(n);
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    // Waiting for the child makes sure that it is gone before the store is opened; otherwise it
    // could still be changing the files.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(fds[0]);

    Prefs q(file_);
    ASSERT_EQ(q.loadOutcome(), Outcome::Loaded);
    const json got = q.toJson();
    ASSERT_TRUE(got == content(1) || got == content(2)) << got.dump().substr(0, 200);
    // The backup has the same format as the main file, so it can be opened as a store of its own.
    const json bak = Prefs(withSuffix(file_, ".bak")).toJson();
    ASSERT_TRUE(bak == content(1) || bak == content(2)) << bak.dump().substr(0, 200);
    ASSERT_FALSE(anyDamagedCopy(dir_));
  }
}

// Holds the inputs, an environment and a data folder override, followed by the three folders
// expected from them.
struct PathsCase {
  const char* name;
  PathEnv env;
  const char* dataDir;
  const char* data;
  const char* config;
  const char* state;
};

// The environment lists home, then the data, config and state folders. An absolute XDG value gets
// "/tidemaw" appended and needs no home, a relative or empty one falls back to the folder under
// home, and the override serves for all three as it is, with nothing appended.
const PathsCase kPaths[] = {
    {"defaults", {"/home/croc", "", "", ""}, "",
     "/home/croc/.local/share/tidemaw", "/home/croc/.config/tidemaw", "/home/croc/.local/state/tidemaw"},
    {"xdg set", {"/home/croc", "/x/data", "/x/config", "/x/state"}, "",
     "/x/data/tidemaw", "/x/config/tidemaw", "/x/state/tidemaw"},
    {"relative xdg ignored", {"/home/croc", "data", "./config", "state/"}, "",
     "/home/croc/.local/share/tidemaw", "/home/croc/.config/tidemaw", "/home/croc/.local/state/tidemaw"},
    {"mixed", {"/home/croc", "/x/data", "rel", ""}, "",
     "/x/data/tidemaw", "/home/croc/.config/tidemaw", "/home/croc/.local/state/tidemaw"},
    {"xdg without home", {"", "/x/data", "/x/config", "/x/state"}, "",
     "/x/data/tidemaw", "/x/config/tidemaw", "/x/state/tidemaw"},
    {"data dir wins", {"/home/croc", "/x/data", "/x/config", "/x/state"}, "/runs/one",
     "/runs/one", "/runs/one", "/runs/one"},
};

TEST(PathsTest, ResolvesFromEnvironmentAndDataDir) {
  for (const PathsCase& c : kPaths) {
    SCOPED_TRACE(c.name);
    const Paths p = Paths::resolve(c.env, c.dataDir);
    EXPECT_EQ(p.data, fs::path(c.data));
    EXPECT_EQ(p.config, fs::path(c.config));
    EXPECT_EQ(p.state, fs::path(c.state));
  }
}

TEST(PathsTest, RelativeDataDirIsMadeAbsolute) {
  const Paths p = Paths::resolve({"/home/croc", "", "", ""}, "runs/one");
  // A relative override is taken from the current working directory, so the result does not shift
  // if the process changes directory later.
  EXPECT_EQ(p.data, fs::current_path() / "runs/one");
  EXPECT_EQ(p.state, p.data);
}

TEST(PathsTest, MissingHomeStillGivesAbsoluteFolders) {
  // Which base folder replaces the missing home is left open; the result only has to be absolute
  // and keep the usual ending.
  const Paths p = Paths::resolve({"", "", "", ""});
  EXPECT_TRUE(p.data.is_absolute()) << p.data;
  EXPECT_TRUE(p.data.string().ends_with(".local/share/tidemaw")) << p.data;
}

TEST(PathsTest, ReadsTheXdgVariables) {
  const char* names[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"};
  // The optional keeps a variable that was not set apart from one set to an empty value, so the
  // first can be unset again.
  std::vector<std::optional<std::string>> saved;
  for (const char* n : names) {
    // The value is copied into a string at once, because a later setenv may invalidate the pointer
    // from getenv.
    const char* v = std::getenv(n);
    saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
  }
  setenv("HOME", "/h", 1);
  setenv("XDG_DATA_HOME", "/d", 1);
  setenv("XDG_CONFIG_HOME", "/c", 1);
  setenv("XDG_STATE_HOME", "/s", 1);
  const PathEnv env = PathEnv::fromProcess();
  // The environment is put back before the checks, so later tests in this process see the original
  // values.
  for (size_t i = 0; i < std::size(names); ++i) {
    if (saved[i]) setenv(names[i], saved[i]->c_str(), 1); else unsetenv(names[i]);
  }
  EXPECT_EQ(env.home, "/h");
  EXPECT_EQ(env.dataHome, "/d");
  EXPECT_EQ(env.configHome, "/c");
  EXPECT_EQ(env.stateHome, "/s");
}

TEST_F(PrefsTest, EnsureDirCreatesParentsAndReportsFailure) {
  const fs::path nested = dir_ / "a" / "b" / "c";
  EXPECT_TRUE(ensureDir(nested));
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(ensureDir(nested));  // already there
  writeBytes(dir_ / "file", "");
  // Something exists at this path, but it is not a folder, so it does not count as success. The
  // next call fails because a parent is a regular file.
  EXPECT_FALSE(ensureDir(dir_ / "file"));
  EXPECT_FALSE(ensureDir(dir_ / "file" / "sub"));
  EXPECT_TRUE(logged("cannot create folder", (dir_ / "file" / "sub").string()));
}

}  // namespace
}  // namespace eng
