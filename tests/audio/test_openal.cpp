// The OpenAL backend: a loopback device mixes only when asked, so what a source plays can be
// checked sample by sample; and outside headless runs the module opens a device or falls
// back to the null backend with one log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/audio/OpenAlBackend.h"
#include "tests/audio/AudioFixture.h"

using audiotest::audio;
using eng::AudioSource;

namespace {

// Before the first OpenAL call of this program: the silent "No Output" device, never the
// machine's speakers. A re-run test process may ask for other drivers.
[[maybe_unused]] const bool kDrivers = [] {
  const char* wanted = std::getenv("TIDEMAW_TEST_ALSOFT_DRIVERS");
  setenv("ALSOFT_DRIVERS", wanted ? wanted : "null", 1);
  return true;
}();

constexpr int kRate = 22050;

struct Loopback {
  eng::OpenAlBackend* al = nullptr;
  std::vector<float> out = std::vector<float>(2 * 1000);
  // Mixes 1000 frames; the loudest sample of them.
  float render() {
    al->render(out.data(), 1000);
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    return peak;
  }
};

Loopback attach(eng::Simulation& sim) {
  std::string error;
  auto backend = eng::OpenAlBackend::openLoopback(kRate, error);
  EXPECT_TRUE(backend) << error;
  Loopback l{backend.get()};
  audio(sim).useBackend(std::move(backend));
  return l;
}

}  // namespace

TEST(OpenAl, LoopbackMixesWhatSourcesPlay) {
  audiotest::Content content;
  content.sourceScene("s", "\"playOnAwake\": false");
  eng::Simulation sim(content.options());
  Loopback mix = attach(sim);
  ASSERT_TRUE(mix.al);
  ASSERT_TRUE(sim.load("s"));
  auto* src = sim.component<AudioSource>("S");

  EXPECT_EQ(mix.render(), 0.0f) << "nothing plays yet";
  src->Play();
  EXPECT_TRUE(src->isPlaying());
  EXPECT_GT(mix.render(), 0.1f);
  EXPECT_NEAR(src->time(), 1000.0 / kRate, 0.005);

  // A change of gain is ramped over the next mix; the one after it is at the new level.
  auto settled = [&] {
    sim.step(1);
    mix.render();
    return mix.render();
  };
  src->mute = true;
  EXPECT_EQ(settled(), 0.0f) << "muted";
  src->mute = false;
  EXPECT_GT(settled(), 0.1f);
  audio(sim).setListenerVolume(0);
  EXPECT_EQ(settled(), 0.0f) << "listener volume 0 silences every source";
  audio(sim).setListenerVolume(1);
  EXPECT_GT(settled(), 0.1f);
  EXPECT_TRUE(src->isPlaying());

  int frames = 9000;  // mixed since Play
  while (src->isPlaying() && frames < kRate) {
    mix.render();
    frames += 1000;
  }
  EXPECT_NEAR(frames, kRate / 2, 1000) << "the 0.5 s clip ends after half a second of samples";
  EXPECT_EQ(mix.render(), 0.0f);
}

TEST(OpenAl, LoopbackHonoursPitchAndLoop) {
  struct Case {
    const char* fields;
    int endsBy;  // frames of mixing, or 0 when it never ends
  };
  const Case cases[] = {{"\"pitch\": 2", kRate / 4}, {"\"pitch\": 0.5", kRate}, {"\"loop\": true", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    audiotest::Content content;
    content.sourceScene("s", c.fields);
    eng::Simulation sim(content.options());
    Loopback mix = attach(sim);
    ASSERT_TRUE(mix.al);
    ASSERT_TRUE(sim.load("s"));
    auto* src = sim.component<AudioSource>("S");
    int frames = 0;
    while (src->isPlaying() && frames < 2 * kRate) {
      mix.render();
      frames += 1000;
    }
    if (c.endsBy) {
      EXPECT_NEAR(frames, c.endsBy, 1000);
    } else {
      EXPECT_TRUE(src->isPlaying());
    }
  }
}

TEST(OpenAl, ModuleOpensTheDeviceOutsideHeadlessRuns) {
  audiotest::Content content;
  content.sourceScene("s", "");
  eng::EngineOptions o;
  o.content = content.dir.path();
  o.dataDir = content.dir.path() / "data";
  o.logToFile = false;
  o.headless = false;
  eng::Engine engine(o);
  auto* m = engine.module<eng::AudioModule>();
  ASSERT_STREQ(m->backendName(), "openal");
  EXPECT_FALSE(static_cast<eng::OpenAlBackend&>(m->backend()).deviceName().empty());
  ASSERT_TRUE(engine.loadScene("s"));
  auto* src = engine.scene().findByPath("S")->getComponent<AudioSource>();
  EXPECT_TRUE(src->isPlaying());
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
}

// Run in a fresh process (the drivers are read once per process) with no usable driver,
// as on a machine without a sound card.
TEST(OpenAl, NoDeviceFallsBackToTheNullBackend) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("TIDEMAW_TEST_ALSOFT_DRIVERS", "no-such-driver", 1);
  EXPECT_EXIT(
      {
        audiotest::Content content;
        content.sourceScene("s", "");
        eng::EngineOptions o;
        o.content = content.dir.path();
        o.dataDir = content.dir.path() / "data";
        o.logToFile = false;
        o.headless = false;
        int lines = 0;
        std::string text;
        eng::log::setSink([&](eng::LogLevel, std::string_view l) {
          if (l.find("audio") == std::string_view::npos) return;
          ++lines;
          text = l;
        });
        eng::Engine engine(o);
        const bool ok = std::string_view(engine.module<eng::AudioModule>()->backendName()) == "null" && lines == 1 &&
                        text.find("audio: no sound device opens; playing without sound") != std::string::npos &&
                        engine.loadScene("s") && engine.scene().findByPath("S")->getComponent<AudioSource>()->isPlaying();
        std::fprintf(stderr, "%s|%d|%s\n", ok ? "fallback ok" : "fallback wrong", lines, text.c_str());
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "fallback ok");
  unsetenv("TIDEMAW_TEST_ALSOFT_DRIVERS");
}
