// The game's own clips, rendered from the shipped recipes and measured in place of listening.
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestKinds.h"
#include "tests/tools/SoundTestSupport.h"
#include "tools/soundgen/Cli.h"

namespace {

namespace fs = std::filesystem;
using namespace soundtest;

// A clip with its measurements and the samples as doubles, so that the tests measure one render
// instead of repeating the synthesis.
struct Rendered {
  soundgen::Clip clip;
  soundgen::ClipStats stats;
  std::vector<double> x;
};

// Renders each .json recipe in the folder on first use and shares the results with the later
// tests. Keys are file stems, so bite.json is found as "bite". If a recipe throws, the static
// stays uninitialised and the next caller tries again.
const std::map<std::string, Rendered>& clips() {
  static const auto all = [] {
    std::map<std::string, Rendered> m;
    for (const auto& entry : fs::directory_iterator(recipeDir())) {
      if (entry.path().extension() != ".json") continue;
      Rendered r;
      r.clip = soundgen::synthesise(soundgen::loadRecipe(entry.path()));
      r.stats = soundgen::analyse(r.clip.samples, r.clip.sampleRate);
      r.x = unit(r.clip);
      m.emplace(entry.path().stem().string(), std::move(r));
    }
    return m;
  }();
  return all;
}

TEST(GameClips, EveryNameTheGameAndScenesPlayIsThere) {
  // "event" and "BtnDown" are played by the game's code; the rest are named in scene data.
  const std::set<std::string> expected = {"BtnDown", "bite",  "bray",    "death", "drink", "eat",
                                          "event",   "footsteps", "grunt", "hit",   "jump",  "lose",
                                          "roar",    "savanna", "trumpet", "win"};
  std::set<std::string> found;
  for (const auto& [name, r] : clips()) found.insert(name);
  // Comparing whole sets catches an extra recipe as well as a missing one: a new clip needs its
  // name here and a row in the table below.
  EXPECT_EQ(found, expected);
}

enum class Trend { none, rising, falling };

// Each clip's expected character. Ranges are wide on purpose: they pin what the clip is (a
// short sharp click, a bright chime, a low rough call), not the exact numbers of today's mix.
struct Character {
  const char* name;
  bool loop;
  double minSeconds, maxSeconds;
  double minCentroid, maxCentroid;  // Hz
  double maxOnsetMs;                // how soon it hits half its peak
  std::optional<double> minLowShare;  // power below 250 Hz: a thump or rumble
  std::optional<int> bursts;          // separate hits, steps or calls; negative: at least that many
  Trend pitch = Trend::none;
};

TEST(GameClips, EachSoundsLikeItsName) {
  const Character table[] = {
      {"BtnDown", false, 0.02, 0.1, 2000, 8000, 2, std::nullopt, 1},
      {"event", false, 0.4, 1.5, 1500, 6000, 5, std::nullopt, 1, Trend::rising},
      {"bite", false, 0.1, 0.5, 1500, 8000, 2, 0.2, 1},
      {"hit", false, 0.15, 0.6, 200, 2500, 2, 0.4, 1},
      {"jump", false, 0.2, 0.8, 400, 3000, 10, 0.2, 1},
      {"death", false, 0.8, 2.5, 200, 1500, 100, 0.2, 2, Trend::falling},
      {"eat", false, 0.5, 1.5, 1500, 6000, 30, std::nullopt, -4},
      {"drink", false, 0.5, 1.5, 1000, 5000, 10, std::nullopt, -4},
      {"roar", false, 0.8, 2.0, 500, 1800, 100, std::nullopt, 1, Trend::falling},
      {"trumpet", false, 0.8, 2.0, 1500, 4000, 50, std::nullopt, 1},
      {"bray", false, 0.8, 2.0, 1000, 3000, 30, std::nullopt, -3},
      {"grunt", false, 0.4, 1.2, 200, 1000, 20, 0.5, 3},
      {"win", false, 1.0, 3.0, 1000, 4000, 10, std::nullopt, std::nullopt, Trend::rising},
      {"lose", false, 1.0, 3.0, 400, 2000, 20, std::nullopt, -3, Trend::falling},
      {"footsteps", true, 0.5, 2.0, 500, 4000, 100, 0.5, 4},
      {"savanna", true, 8.0, 20.0, 1000, 5000, 1000, std::nullopt, std::nullopt},
  };
  // Together with the lookup of each row's name, equal counts keep a recipe without a row from
  // going unmeasured, as long as no row is repeated.
  ASSERT_EQ(std::size(table), clips().size());
  for (const Character& c : table) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(clips().count(c.name));
    const Rendered& r = clips().at(c.name);
    const int sr = r.clip.sampleRate;
    EXPECT_EQ(r.clip.loop, c.loop);
    EXPECT_GE(r.stats.duration, c.minSeconds);
    EXPECT_LE(r.stats.duration, c.maxSeconds);
    EXPECT_GE(r.stats.centroidHz, c.minCentroid);
    EXPECT_LE(r.stats.centroidHz, c.maxCentroid);
    EXPECT_LE(r.stats.onsetMs, c.maxOnsetMs);
    EXPECT_LE(r.stats.peakDb, -0.9);  // levelled under full scale: never clipped
    EXPECT_GE(r.stats.peakDb, -20.0);
    if (c.minLowShare) {
      EXPECT_GE(r.stats.lowShare, *c.minLowShare);
    }
    if (c.bursts) {
      // The sign picks the check: 3 for grunt demands exactly three bursts, while -4 for eat
      // passes with four or more.
      if (*c.bursts > 0) EXPECT_EQ(r.stats.bursts, *c.bursts);
      else EXPECT_GE(r.stats.bursts, -*c.bursts);
    }
    if (c.pitch != Trend::none) {
      // Pitch is compared between the first and last fifth of the audible stretch, since silence
      // at either end would give a meaningless reading. From an early 500 Hz, rising needs more
      // than 600 Hz late and falling needs less than about 455 Hz, so a small drift counts as
      // neither.
      const auto heard = audible(r.x, sr);
      const double early = pitchOf(heard.subspan(0, heard.size() / 5), sr);
      const double late = pitchOf(heard.subspan(heard.size() * 4 / 5), sr);
      if (c.pitch == Trend::rising) {
        EXPECT_GT(late, early * 1.2) << early << " Hz -> " << late << " Hz";
      } else {
        EXPECT_LT(late, early / 1.1) << early << " Hz -> " << late << " Hz";
      }
    }
    // A loop is judged by its join: the step from last sample to first must stay under three times
    // the steps around it. A one-shot has no join and must end on exact zero, because stopping at
    // another value can click.
    if (c.loop) {
      EXPECT_LT(seamRoughness(r.x), 3.0);
    } else {
      EXPECT_EQ(r.clip.samples.back(), 0);
    }
  }
}

TEST(GameClips, TheSavannaBedIsQuietContinuousWindWithInsects) {
  const Rendered& r = clips().at("savanna");
  const int sr = r.clip.sampleRate;
  EXPECT_LE(r.stats.peakDb, -10.0);
  EXPECT_LE(r.stats.rmsDb, -20.0);
  const auto s = soundgen::spectrum(r.x, sr);
  EXPECT_GE(soundgen::powerShareBelow(s, 1000), 0.2);        // wind
  // The share above 3000 Hz is what remains of the whole after the share below it.
  EXPECT_GE(1 - soundgen::powerShareBelow(s, 3000), 0.02);   // insects
  // Ten windows, each a tenth of the clip. The bound keeps the last one inside the samples, as
  // part does not clamp its fractions. With an overall level of -25 dB, each window must be louder
  // than -35 dB.
  for (double at = 0; at + 0.1 <= 1.0; at += 0.1) {           // never drops out
    EXPECT_GT(rmsDb(part(r.x, at, at + 0.1)), r.stats.rmsDb - 10) << "at " << at;
  }
}

TEST(GameClips, SmallSetSameBytesEveryTime) {
  std::size_t bytes = 0;
  for (const auto& [name, r] : clips()) {
    // The size as a WAV file: a 44-byte header and two bytes per sample, so one second at 22050 Hz
    // counts 44144 bytes. The whole set must stay below 3 MiB.
    bytes += 44 + 2 * r.clip.samples.size();
    // Loads and renders afresh, then compares every sample with the cached clip, so noise has to
    // come out the same on each run.
    EXPECT_EQ(soundgen::synthesise(soundgen::loadRecipe(recipeDir() / (name + ".json"))).samples, r.clip.samples) << name;
  }
  EXPECT_LT(bytes, 3u << 20);
}

TEST(GameClips, FolderRunWritesEveryClip) {
  test::TempDir out;
  std::ostringstream o, e;
  ASSERT_EQ(soundgen::runSoundgen({"--dir", recipeDir().string(), out.path().string()}, o, e), 0) << e.str();
  for (const auto& [name, r] : clips()) {
    const fs::path wav = out.path() / (name + ".wav");
    ASSERT_TRUE(fs::exists(wav)) << name;
    // The expected size comes from the cached render, so the folder run must produce as many
    // samples as direct synthesis does.
    EXPECT_EQ(fs::file_size(wav), 44 + 2 * r.clip.samples.size()) << name;
  }
}

}  // namespace
