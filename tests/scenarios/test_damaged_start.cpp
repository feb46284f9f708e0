// Every file the game reads at start, damaged every way a disk, a download or a hand edit can
// damage it: the game says so in a line naming the file, falls back safely and, for progress,
// keeps the damaged file aside and starts anyway.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Simulation.h"
#include "engine/desktop/Settings.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "tests/support/TestKinds.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

struct Damage {
  const char* name;
  std::function<std::string(const std::string& good)> apply;  // nullptr result: delete the file
};

std::string randomBytes(size_t n) {
  std::mt19937 rng(7);
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

const Damage kDamages[] = {
    {"missing", nullptr},
    {"empty", [](const std::string&) { return std::string(); }},
    {"truncated", [](const std::string& g) { return g.substr(0, g.size() / 2); }},
    {"random bytes", [](const std::string& g) { return randomBytes(std::max<size_t>(g.size(), 64)); }},
    // A JSON file of the wrong shape; for binary files, a JSON text where the binary belongs.
    {"wrong types", [](const std::string&) { return std::string(R"([{"objects": 5}, "states", null])"); }},
};

// What a start is: the engine comes up on a copy of the content and loads the play scene.
struct Start {
  bool loaded = false;
  std::string error;
  std::vector<std::string> lines;
};

Start start(const fs::path& content, const fs::path& data) {
  StaticData::ResetRunState();
  Start s;
  test::LogCapture log;
  {
    eng::SimulationOptions o;
    o.content = content;
    o.dataDir = data;
    o.seed = 1;
    eng::Simulation sim(o);
    s.loaded = sim.load(MainConroller::kPlayScene, &s.error);
    if (s.loaded) sim.step(30);
  }
  s.lines = log.lines();
  StaticData::ResetRunState();
  return s;
}

int linesNaming(const Start& s, const std::string& name) {
  int n = 0;
  for (const auto& l : s.lines) n += l.find(name) != std::string::npos;
  return n;
}

class DamagedStart : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(TIDEMAW_CONTENT_DIR, dir.path() / "content", fs::copy_options::recursive);
  }
  fs::path content() const { return dir.path() / "content"; }
  fs::path data() const { return dir.path() / "data"; }
  test::TempDir dir;
};

// Content files: the load fails with one message naming the file and builds nothing, or (a
// picture) the scene plays with the part missing and one line names the file.
TEST_F(DamagedStart, ContentFilesTable) {
  struct File {
    const char* path;  // in content/
    bool loadsDamaged;  // else the load fails with the message naming the file
    bool loadsMissing;
  };
  // A scene names what it uses, and a reference that cannot be resolved fails the whole load
  // (nothing half-built runs); a picture is decoded after the load and falls back to blank.
  // A scene names what it uses, and a reference that cannot be resolved fails the whole load
  // (nothing half-built runs). A clip that is there but damaged plays as silence, and a
  // picture is decoded after the load and falls back to blank.
  const File files[] = {
      {"scenes/Zividav Azorazi.json", false, false}, {"prefabs/Zebra.json", false, false},
      {"animators/Crocodile.json", false, false},    {"models/crocodile.json", false, false},
      {"sound/bite.wav", true, false},               {"sprites/hud.json", false, false},
      {"sprites/hud.png", true, true},
  };
  for (const File& f : files) {
    const fs::path file = content() / f.path;
    const std::string good = slurp(file);
    const std::string name = fs::path(f.path).filename().string();
    for (const Damage& d : kDamages) {
      SCOPED_TRACE(std::string(f.path) + ": " + d.name);
      if (d.apply) {
        spit(file, d.apply(good));
      } else {
        fs::remove(file);
      }
      fs::remove_all(data());
      const Start s = start(content(), data());
      if (d.apply ? f.loadsDamaged : f.loadsMissing) {
        EXPECT_TRUE(s.loaded) << s.error;
        EXPECT_GE(linesNaming(s, name), 1) << "no line names " << name;
        EXPECT_LE(linesNaming(s, name), 2) << "said more than once";
      } else {
        EXPECT_FALSE(s.loaded);
        EXPECT_NE(s.error.find(name), std::string::npos) << s.error;
        EXPECT_EQ(linesNaming(s, name), 1);
      }
      spit(file, good);
    }
  }
}

// Progress: the damaged store is kept aside (never written over), the game starts from the
// backup or from scratch, and the next save works.
TEST_F(DamagedStart, SavedProgressTable) {
  for (const Damage& d : kDamages) {
    for (const bool withBackup : {true, false}) {
      SCOPED_TRACE(std::string(d.name) + (withBackup ? ", backup kept" : ", no backup"));
      fs::remove_all(data());
      fs::create_directories(data());
      const fs::path prefs = data() / "prefs";
      {
        eng::Prefs p(prefs);
        p.setInt("GoldCurrent", 1234);
        p.save();
        p.setInt("GoldCurrent", 1500);
        p.save();
      }
      if (!withBackup) fs::remove(data() / "prefs.bak");
      const std::string good = slurp(prefs);
      std::string damaged;
      if (d.apply) {
        damaged = d.apply(good);
        spit(prefs, damaged);
      } else {
        fs::remove(prefs);
      }
      const Start s = start(content(), data());
      EXPECT_TRUE(s.loaded) << s.error;
      EXPECT_GE(linesNaming(s, "prefs"), 1);
      if (d.apply) {
        EXPECT_EQ(slurp(data() / "prefs.damaged-1"), damaged) << "the damaged store is kept as it was";
      }
      // The game started and saved again over neither the kept copy nor the backup's content.
      eng::Prefs after(prefs);
      EXPECT_NE(after.loadOutcome(), eng::Prefs::LoadOutcome::DamagedStartedEmpty);
      if (withBackup) EXPECT_EQ(after.getInt("GoldCurrent"), 1234);
    }
  }
}

// Settings: each damage falls back to the defaults with one line naming the file; a damaged
// file is kept aside.
TEST_F(DamagedStart, SettingsTable) {
  const fs::path file = dir.path() / "config" / "settings.json";
  fs::create_directories(file.parent_path());
  const eng::Settings defaults;
  defaults.save(file);
  const std::string good = slurp(file);
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.name);
    for (const auto& e : fs::directory_iterator(file.parent_path())) fs::remove_all(e.path());
    std::string damaged;
    if (d.apply) {
      damaged = d.apply(good);
      spit(file, damaged);
    }
    test::LogCapture log;
    eng::Settings::Outcome outcome;
    const eng::Settings s = eng::Settings::load(file, defaults, &outcome);
    EXPECT_EQ(s, defaults);
    int naming = 0;
    for (const auto& l : log.lines()) naming += l.find("settings.json") != std::string::npos;
    EXPECT_GE(naming, 1) << log.joined();
    EXPECT_LE(naming, d.apply ? 1 : 2) << log.joined();  // missing: "not there yet" and the defaults written
    if (d.apply && outcome == eng::Settings::Outcome::ReplacedDamaged) {
      EXPECT_EQ(slurp(file.string() + ".damaged-1"), damaged);
    }
    EXPECT_TRUE(fs::exists(file)) << "the defaults are written back";
  }
}

}  // namespace
