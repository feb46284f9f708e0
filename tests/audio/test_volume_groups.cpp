// Volumes the player sets: master over everything, and effects and music each over their own
// sources. The loopback device mixes real samples, so the table checks what is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/OpenAlBackend.h"
#include "tests/audio/AudioFixture.h"

using audiotest::audio;
using eng::AudioSource;

namespace {

// Never the machine's speakers; whoever set the drivers first (another file of this program,
// a re-run process) keeps them.
[[maybe_unused]] const bool kGroupDrivers = [] {
  setenv("ALSOFT_DRIVERS", "null", 0);
  return true;
}();

// The loudest sample of a mix taken after the gains have settled (a change is ramped over
// the first mix that follows it).
float settledPeak(eng::Simulation& sim, eng::OpenAlBackend& al) {
  std::vector<float> out(2 * 512);
  sim.step(1);
  al.render(out.data(), 512);
  al.render(out.data(), 512);
  float peak = 0;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  return peak;
}

}  // namespace

TEST(AudioVolumes, MixTable) {
  struct Case {
    const char* group;
    float sourceVolume, master, effects, music;
    float heard;  // of the level with every volume at 1
  };
  const Case cases[] = {
      {"effects", 1, 1, 1, 1, 1},
      {"effects", 1, 1, 0.5f, 1, 0.5f},
      {"effects", 1, 1, 1, 0, 1},  // music's volume leaves effects alone
      {"music", 1, 1, 1, 0.25f, 0.25f},
      {"music", 1, 1, 0, 1, 1},  // and the other way round
      {"music", 1, 0.5f, 1, 0.5f, 0.25f},
      {"effects", 0.5f, 0.5f, 0.5f, 1, 0.125f},
      {"effects", 1, 0, 1, 1, 0},
      {"music", 0.8f, 1, 1, 0, 0},
      {"voice", 1, 0.5f, 0.25f, 0.25f, 0.5f},  // a group without a setting: only master applies
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " at " + std::to_string(c.sourceVolume) + ", master " +
                 std::to_string(c.master) + ", effects " + std::to_string(c.effects) + ", music " +
                 std::to_string(c.music));
    audiotest::Content content;
    content.sourceScene("s", std::string("\"loop\": true, \"group\": \"") + c.group + "\"");
    eng::Simulation sim(content.options());
    std::string error;
    auto backend = eng::OpenAlBackend::openLoopback(22050, error);
    ASSERT_TRUE(backend) << error;
    eng::OpenAlBackend& al = *backend;
    audio(sim).useBackend(std::move(backend));
    test::LogCapture quiet;
    ASSERT_TRUE(sim.load("s"));
    auto* src = sim.component<AudioSource>("S");
    ASSERT_TRUE(src->isPlaying());
    const float full = settledPeak(sim, al);
    ASSERT_GT(full, 0.1f);

    // Set while the loop plays: a settings change is heard at once.
    src->volume = c.sourceVolume;
    audio(sim).setMasterVolume(c.master);
    audio(sim).setGroupVolume("effects", c.effects);
    audio(sim).setGroupVolume("music", c.music);
    EXPECT_NEAR(settledPeak(sim, al), full * c.heard, 0.01f + 0.02f * full);
  }
}

TEST(AudioVolumes, MasterSurvivesTheListenerMuteOfAnAdvert) {
  audiotest::Content content;
  content.sourceScene("s", "");
  eng::Simulation sim(content.options());
  ASSERT_TRUE(sim.load("s"));
  auto& null = static_cast<eng::NullAudioBackend&>(audio(sim).backend());
  audio(sim).setMasterVolume(0.6f);
  EXPECT_FLOAT_EQ(null.listenerGain(), 0.6f);
  audio(sim).setListenerVolume(0);
  EXPECT_FLOAT_EQ(null.listenerGain(), 0.0f);
  audio(sim).setListenerVolume(1);
  EXPECT_FLOAT_EQ(null.listenerGain(), 0.6f) << "unmuting brings back the player's master volume, not full";
  EXPECT_FLOAT_EQ(audio(sim).masterVolume(), 0.6f);
}

TEST(AudioVolumes, BadValuesAreClampedOrKept) {
  audiotest::Content content;
  content.sourceScene("s", "\"group\": \"musik\"");
  eng::Simulation sim(content.options());
  test::LogCapture log;
  ASSERT_TRUE(sim.load("s"));
  eng::AudioModule& a = audio(sim);

  a.setGroupVolume("music", 0.4f);
  a.setGroupVolume("music", NAN);
  EXPECT_FLOAT_EQ(a.groupVolume("music"), 0.4f);
  EXPECT_TRUE(log.has("audio: volume of group \"music\" is not a number; kept at 0.4"));
  a.setGroupVolume("effects", 7);
  EXPECT_FLOAT_EQ(a.groupVolume("effects"), 1.0f);
  a.setMasterVolume(-2);
  EXPECT_FLOAT_EQ(a.masterVolume(), 0.0f);
  EXPECT_FLOAT_EQ(a.groupVolume("never set"), 1.0f);

  // The misspelt group is named once, however often the source plays.
  auto* src = sim.component<AudioSource>("S");
  src->Play();
  src->Play();
  const auto lines = std::count_if(log.lines().begin(), log.lines().end(),
                                   [](const std::string& l) { return l.find("group \"musik\"") != std::string::npos; });
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(log.has("\"S\" plays in group \"musik\", which has no volume setting"));
}
