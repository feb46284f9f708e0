// The render module without a GL context: the scene's look, sky switching, cameras.
#include <gtest/gtest.h>

#include "engine/core/Simulation.h"
#include "engine/view/Camera.h"
#include "engine/view/RenderModule.h"
#include "tests/support/TestKinds.h"

namespace {

// The presets differ in zenith and ambient, and only day sets fog, so a test can tell from the
// settings which one was applied.
constexpr const char* kSkies = R"({
  "day":   {"zenith": "#0000FF", "ambient": 0.5, "fog": {"mode": "linear", "start": 10, "end": 20}},
  "night": {"zenith": "#000010", "ambient": 0.1}
})";

// Writes the presets and a scene with three cameras. The settings text is pasted in as raw JSON,
// so it must be a complete object, "{}" at least. The folder is deleted with the fixture, so tests
// declare it before the simulation that reads from it.
struct Fixture {
  test::TempDir dir;
  Fixture(const std::string& settings) {
    dir.write("render/skies.json", kSkies);
    dir.write("scenes/look.json", R"({"settings": )" + settings + R"(, "objects": [
      {"name": "Off", "active": false, "components": [{"type": "Camera", "fov": 30}]},
      {"name": "Eye", "components": [{"type": "Camera", "fov": 40}]},
      {"name": "Second", "components": [{"type": "Camera", "fov": 50}]}]})");
  }
};

// The preset is laid down first and the scene's own values over it: ambient 0.1 becomes 0.3, while
// the zenith keeps night's blue of 0x10, which is 16 / 255.
TEST(RenderModule, SceneOverridesItsSkyPreset) {
  Fixture f(R"({"render": {"sky": "night", "ambient": 0.3}})");
  eng::Simulation sim({f.dir.path(), {}});
  ASSERT_TRUE(sim.load("look"));
  const eng::RenderSettings& s = sim.engine().module<eng::RenderModule>()->settings();
  EXPECT_EQ(s.sky, "night");
  EXPECT_NEAR(s.zenith.b, 16 / 255.0f, 1e-6f);
  EXPECT_FLOAT_EQ(s.ambient, 0.3f);
}

TEST(RenderModule, SkySwitchesByNameAndUnknownNamesChangeNothing) {
  Fixture f("{}");
  eng::Simulation sim({f.dir.path(), {}});
  ASSERT_TRUE(sim.load("look"));
  auto* m = sim.engine().module<eng::RenderModule>();
  // The scene names no sky, and day is what it gets.
  EXPECT_EQ(m->settings().sky, "day");
  EXPECT_EQ(m->settings().fog.mode, eng::FogMode::linear);
  EXPECT_TRUE(m->setSky("night"));
  EXPECT_FLOAT_EQ(m->settings().ambient, 0.1f);
  test::LogCapture log;
  EXPECT_FALSE(m->setSky("dusk"));
  EXPECT_EQ(m->settings().sky, "night");
  EXPECT_NE(log.joined().find("dusk"), std::string::npos);
}

TEST(RenderModule, FirstLiveCameraRendersAndTheNextTakesOver) {
  Fixture f("{}");
  eng::Simulation sim({f.dir.path(), {}});
  ASSERT_TRUE(sim.load("look"));
  auto* m = sim.engine().module<eng::RenderModule>();
  ASSERT_NE(m->camera(), nullptr);
  EXPECT_FLOAT_EQ(m->camera()->fov, 40);
  // With Eye off, Second is the next live camera. Off stands first in the scene file, but going
  // live last puts it behind Second.
  sim.find("Eye")->setActive(false);
  EXPECT_FLOAT_EQ(m->camera()->fov, 50);
  sim.find("Off")->setActive(true);
  EXPECT_FLOAT_EQ(m->camera()->fov, 50);  // came live later
}

TEST(RenderModule, MissingOrBrokenPresetsFallBackToTheBuiltInSky) {
  test::TempDir dir;
  dir.write("render/skies.json", "{ not json");
  dir.write("scenes/plain.json", R"({"settings": {"render": {"sky": "day"}}, "objects": []})");
  // Capturing starts before the simulation is built, so the complaint is caught whether it comes
  // from construction or from loading.
  test::LogCapture log;
  eng::Simulation sim({dir.path(), {}});
  ASSERT_TRUE(sim.load("plain"));
  const eng::RenderSettings builtIn;
  EXPECT_EQ(sim.engine().module<eng::RenderModule>()->settings().zenith, builtIn.zenith);
  EXPECT_NE(log.joined().find("skies.json"), std::string::npos);
}

}  // namespace
