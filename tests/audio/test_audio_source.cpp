// Sources on the null backend: "is playing" lasts the clip's length at the source's pitch,
// and stopping, switching off, clips by name and the listener volume behave as documented.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/audio/NullAudioBackend.h"
#include "tests/audio/AudioFixture.h"

using audiotest::audio;
using eng::AudioSource;

// Runs each row in a fresh content folder and simulation, and checks the source at three points:
// right after the load, just before the expected end and just after it.
TEST(AudioSource, IsPlayingForTheClipLength) {
  // tone.wav is 0.5 s; frames are 0.02 s. "playing" and "stopped" are frame counts after the
  // load (the source starts in its onEnable), just inside and just past the clip's end.
  struct Case {
    const char* name;
    // Extra JSON members for the source, hence the escaped quotes; empty leaves the component's
    // defaults.
    std::string fields;
    float timeScale;
    // Both count from the load, not from each other; the test steps only the difference for the
    // second one.
    int playing, stopped;
  };
  // A 0.5 s clip lasts 25 frames at pitch 1, so the row checks 24 and 26. Pitch 2 gives 12.5
  // frames, hence 12 and 13; pitch 0.5 gives 50, hence 49 and 51. The loop is checked after 200
  // frames, 4 s or eight passes.
  const Case cases[] = {
      {"plain", "", 1, 24, 26},
      {"double pitch halves the time", "\"pitch\": 2", 1, 12, 13},
      {"half pitch doubles it", "\"pitch\": 0.5", 1, 49, 51},
      {"muted still plays its length", "\"mute\": true", 1, 24, 26},
      {"zero volume likewise", "\"volume\": 0", 1, 24, 26},
      {"a pause does not hold sound", "", 0, 24, 26},
      {"a loop goes on", "\"loop\": true", 1, 24, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    audiotest::Content content;
    content.sourceScene("s", c.fields);
    eng::Simulation sim(content.options());
    ASSERT_TRUE(sim.load("s"));
    // The frame counts hold only where playback follows the stepped frames, so the test first
    // makes sure of the backend.
    ASSERT_STREQ(audio(sim).backendName(), "null");
    // Set in every round, because the scale is global: the 0 of the pause row must not reach the
    // loop row.
    eng::Time::setTimeScale(c.timeScale);
    auto* src = sim.component<AudioSource>("S");
    EXPECT_TRUE(src->isPlaying());
    sim.step(c.playing);
    EXPECT_TRUE(src->isPlaying());
    if (!src->loop) {
      // time() is the position in the clip, not the time since the start, so it grows with pitch:
      // 12 frames at pitch 2 give 12 × 0.02 × 2 = 0.48.
      EXPECT_NEAR(src->time(), c.playing * 0.02 * src->pitch, 1e-4);
    }
    sim.step(c.stopped - c.playing);
    EXPECT_EQ(src->isPlaying(), src->loop);
    if (!src->loop) {
      // A source that has ended reports 0, not the clip's length.
      EXPECT_EQ(src->time(), 0.0f);
    }
  }
}

TEST(AudioSource, PitchChangesApplyWhilePlaying) {
  audiotest::Content content;
  content.sourceScene("s", "");
  eng::Simulation sim(content.options());
  ASSERT_TRUE(sim.load("s"));
  auto* src = sim.component<AudioSource>("S");
  sim.step(10);  // 0.2 s in
  src->pitch = 3;
  sim.step(5);   // the change reaches the voice at the end of this frame: 0.2 + 0.02 + 4 × 0.06
  EXPECT_NEAR(src->time(), 0.46, 1e-4);
  // One more frame at pitch 3 adds 0.06 and takes the position from 0.46 to 0.52, past the clip's
  // 0.5 s.
  sim.step(1);
  EXPECT_FALSE(src->isPlaying());
}

TEST(AudioSource, PlayStopAndSwitchingOff) {
  audiotest::Content content;
  content.sourceScene("s", "\"playOnAwake\": false");
  eng::Simulation sim(content.options());
  ASSERT_TRUE(sim.load("s"));
  auto* src = sim.component<AudioSource>("S");
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(audio(sim).voiceCount(), 0u) << "a source that never played holds no voice";

  // Started by method name here and directly further down, so both ways in are covered.
  ASSERT_TRUE(src->callMethod("Play"));
  sim.step(20);
  EXPECT_NEAR(src->time(), 0.4, 1e-4);
  // Without a restart the next 20 frames would reach 0.8 s, past the end of the clip, and the
  // check after them would fail.
  src->Play();  // again: from the start
  sim.step(20);
  EXPECT_TRUE(src->isPlaying());
  ASSERT_TRUE(src->callMethod("Stop"));
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(src->time(), 0.0f);

  src->Play();
  sim.find("S")->setActive(false);
  EXPECT_FALSE(src->isPlaying());
  // Switching the object off gives the voice back; it is not merely paused.
  EXPECT_EQ(audio(sim).voiceCount(), 0u);
  {
    // Captures in its own scope, so the count covers just these two calls: both are refused, yet a
    // single line is logged.
    test::LogCapture log;
    src->Play();
    src->Play();
    EXPECT_FALSE(src->isPlaying());
    ASSERT_EQ(log.lines().size(), 1u) << log.joined();
    EXPECT_NE(log.lines()[0].find("AudioSource.Play on \"S\": the source is switched off"), std::string::npos);
  }
  sim.find("S")->setActive(true);
  EXPECT_FALSE(src->isPlaying()) << "playOnAwake is off";
  // The flag is read when the source is enabled, so changing it starts nothing by itself; the off
  // and on below does.
  src->playOnAwake = true;
  src->setEnabled(false);
  src->setEnabled(true);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_EQ(src->time(), 0.0f) << "switched on again, it plays from the start";
}

TEST(AudioSource, PlayWithoutAClipLogsOnce) {
  audiotest::Content content;
  content.dir.write("scenes/s.json", R"({ "objects": [ { "name": "S", "components": [ { "type": "AudioSource" } ] } ] })");
  eng::Simulation sim(content.options());
  // Capture begins before the load, so a complaint from playOnAwake would be counted too.
  test::LogCapture log;
  ASSERT_TRUE(sim.load("s"));
  EXPECT_TRUE(log.lines().empty()) << "playOnAwake without a clip starts nothing, quietly";
  auto* src = sim.component<AudioSource>("S");
  src->Play();
  src->Play();
  // A frame passes before the count, so a message repeated by the frame's own work would also
  // show.
  sim.step(1);
  EXPECT_FALSE(src->isPlaying());
  ASSERT_EQ(log.lines().size(), 1u) << log.joined();
  EXPECT_NE(log.lines()[0].find("AudioSource.Play on \"S\": no clip"), std::string::npos);
}

TEST(AudioSource, ClipsByNameFromSceneData) {
  audiotest::Content content;
  // Starts with RIFF and is 20 bytes long, so it fails for lacking the WAVE mark and not for being
  // too short.
  content.dir.write("sound/broken.wav", "RIFF, but not really");
  content.dir.write("scenes/two.json", R"({ "objects": [
    { "name": "A", "components": [ { "type": "AudioSource", "clip": "tone" } ] },
    { "name": "B", "components": [ { "type": "AudioSource", "clip": "tone", "playOnAwake": false } ] } ] })");
  content.dir.write("scenes/damaged.json", R"({ "objects": [ { "name": "S", "components": [ { "type": "AudioSource", "clip": "broken" } ] } ] })");
  content.dir.write("scenes/missing.json", R"({ "objects": [ { "name": "S", "components": [ { "type": "AudioSource", "clip": "nope" } ] } ] })");
  content.dir.write("scenes/unsafe.json", R"({ "objects": [ { "name": "S", "components": [ { "type": "AudioSource", "clip": "../tone" } ] } ] })");
  eng::Simulation sim(content.options());

  ASSERT_TRUE(sim.load("two"));
  auto* a = sim.component<AudioSource>("A");
  auto* b = sim.component<AudioSource>("B");
  EXPECT_EQ(a->clip.ptr, b->clip.ptr) << "a clip is loaded once";
  EXPECT_EQ(a->clip->name(), "tone");
  // 0.5 s at the 8000 Hz that wav::tone uses by default.
  EXPECT_EQ(a->clip->frameCount(), 4000);
  // The scene dump writes the clip as its name, the same form the scene files use.
  EXPECT_EQ(sim.dump().dump().find("\"clip\":\"tone\"") != std::string::npos, true);

  std::string error;
  {
    // Ends before the next capture starts, so lines from these two failed loads stay out of the
    // count below.
    test::LogCapture quiet;
    EXPECT_FALSE(sim.load("missing", &error));
    EXPECT_NE(error.find("AudioSource.clip: dangling reference: no audio clip \"nope\""), std::string::npos) << error;
    EXPECT_FALSE(sim.load("unsafe", &error));
    EXPECT_NE(error.find("bad audio clip name \"../tone\""), std::string::npos) << error;
  }
  test::LogCapture log;
  ASSERT_TRUE(sim.load("damaged")) << "a damaged file does not take the scene down";
  ASSERT_EQ(log.lines().size(), 1u) << log.joined();
  EXPECT_NE(log.lines()[0].find("audio: damaged clip"), std::string::npos);
  EXPECT_NE(log.lines()[0].find("broken.wav: not a RIFF/WAVE file"), std::string::npos);
  auto* s = sim.component<AudioSource>("S");
  // The reference is not null: a damaged file yields a clip with no frames, which playOnAwake does
  // not start.
  EXPECT_EQ(s->clip->frameCount(), 0);
  EXPECT_FALSE(s->isPlaying());
  ASSERT_TRUE(sim.load("damaged"));
  EXPECT_EQ(log.lines().size(), 1u) << "logged once";
}

// Content adds tone.wav to the files written here. Only readable .wav files directly in the folder
// are expected back: the text file and the subfolder are passed over silently, while the two bad
// files cost one log line each.
TEST(AudioModule, LoadAllInNameOrderSkippingBadFiles) {
  audiotest::Content content;
  content.dir.write("sound/b.wav", wav::tone(0.1));
  content.dir.write("sound/a.wav", wav::tone(0.2));
  content.dir.write("sound/Z.wav", wav::tone(0.1));
  content.dir.write("sound/empty.wav", "");
  // The full file has a 44-byte header and 1600 bytes of samples. Cut at 100 bytes, its data chunk
  // still announces 1600 but only 56 follow.
  content.dir.write("sound/cut.wav", wav::tone(0.1).substr(0, 100));
  content.dir.write("sound/notes.txt", "not a clip");
  content.dir.write("sound/deeper/c.wav", wav::tone(0.1));
  eng::Simulation sim(content.options());
  test::LogCapture log;
  auto clips = audio(sim).loadAll("sound");
  std::vector<std::string> names;
  for (const auto& c : clips) names.push_back(c.name + "=" + c->name());
  // Plain byte order puts the capital Z before a. Each entry joins the reference's name with the
  // clip's own, so the two must agree.
  EXPECT_EQ(names, (std::vector<std::string>{"Z=Z", "a=a", "b=b", "tone=tone"}));
  EXPECT_EQ(log.lines().size(), 2u) << log.joined();
  EXPECT_NE(log.joined().find("cut.wav: chunk \"data\""), std::string::npos) << log.joined();
  EXPECT_NE(log.joined().find("empty.wav: too short"), std::string::npos) << log.joined();

  std::string error;
  EXPECT_EQ(audio(sim).clip("a", error), clips[1].ptr) << "shared with clips by name";
  EXPECT_TRUE(audio(sim).loadAll("nothing-here").empty());
  // A path that leads out of the content folder gives an empty list, just like a missing folder.
  EXPECT_TRUE(audio(sim).loadAll("../sound").empty());
}

TEST(AudioModule, ListenerVolume) {
  audiotest::Content content;
  eng::Simulation sim(content.options());
  auto& m = audio(sim);
  // The cast gives a null pointer for any other backend, which the assertion turns into a clear
  // stop.
  auto* null = dynamic_cast<eng::NullAudioBackend*>(&m.backend());
  ASSERT_NE(null, nullptr);
  EXPECT_EQ(m.listenerVolume(), 1.0f);
  // Pairs of value set and value expected: 3 is clamped to 1 and -1 to 0. The last pair leaves the
  // volume at 1 for the NaN check that follows.
  const std::pair<float, float> cases[] = {{0, 0}, {0.25f, 0.25f}, {3, 1}, {-1, 0}, {1, 1}};
  for (auto [in, out] : cases) {
    m.setListenerVolume(in);
    EXPECT_EQ(m.listenerVolume(), out) << in;
    // No frame is stepped in between, so the gain must reach the backend within the setter call.
    EXPECT_EQ(null->listenerGain(), out) << in;
  }
  test::LogCapture log;
  m.setListenerVolume(std::nanf(""));
  EXPECT_EQ(m.listenerVolume(), 1.0f);
  EXPECT_EQ(log.lines().size(), 1u);
}
