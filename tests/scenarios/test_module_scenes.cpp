// The content scenes that show each engine module, run headless from their real files.
#include <gtest/gtest.h>

#include "app/sample/ExampleAnimCountUp.h"
#include "app/sample/ExampleAudioProbe.h"
#include "app/sample/ExamplePhysicsCounter.h"
#include "app/sample/ExamplePhysicsHopper.h"
#include "app/sample/ExamplePhysicsProbe.h"
#include "app/sample/ExampleUiCounter.h"
#include "app/sample/ExampleWebFetch.h"
#include "engine/core/Simulation.h"
#include "engine/platform/WebModule.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestKinds.h"

namespace {
// Loads scenes into a Simulation inside the test process, steps a fixed number of frames and then
// reads the counters and states that the example components keep. Each test builds its own
// Simulation, and these options set only the content folder, leaving the rest at their defaults. A
// scene must be loaded before its components can be looked up. The web tests also wait for real
// results between two steps, as downloads do not advance with the frames.
eng::SimulationOptions realContent() {
  eng::SimulationOptions o;
  o.content = TIDEMAW_CONTENT_DIR;
  return o;
}
}  // namespace

TEST(ModuleScenes, AudioPlaysHeadless) {
  eng::Simulation sim(realContent());
  std::string error;
  ASSERT_TRUE(sim.load("audio", &error)) << error;
  sim.step(200);
  auto* hum = sim.component<ExampleAudioProbe>("Hum");
  auto* chime = sim.component<ExampleAudioProbe>("Chime");
  ASSERT_TRUE(hum && chime);
  EXPECT_EQ(hum->playingFrames, 200) << "a looping source plays on every frame";
  EXPECT_EQ(chime->plays, 3);
  // Equal plays and ends mean that the last one-shot, too, finished within the 200 frames.
  EXPECT_EQ(chime->ends, 3) << "a one-shot is playing for its clip's length, then not";
}

TEST(ModuleScenes, AnimationCountsUpInRealTimeWhilePaused) {
  eng::Simulation sim(realContent());
  std::string error;
  ASSERT_TRUE(sim.load("anim", &error)) << error;
  sim.step(200);
  auto* banner = sim.component<ExampleAnimCountUp>("Banner");
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->shown, 250);
  // Game time is still stopped at the end, so the banner can only have reached its number on a
  // clock that ignores the time scale.
  EXPECT_EQ(eng::Time::timeScale(), 0.f);
}

TEST(ModuleScenes, PhysicsContactsTriggersAndRays) {
  eng::Simulation sim(realContent());
  std::string error;
  ASSERT_TRUE(sim.load("physics", &error)) << error;
  sim.step(200);
  auto* zone = sim.component<ExamplePhysicsCounter>("Zone");
  auto* hopper = sim.component<ExamplePhysicsHopper>("Hopper");
  auto* probe = sim.component<ExamplePhysicsProbe>("Probe");
  ASSERT_TRUE(zone && hopper && probe);
  // The sitter switched off inside the zone leaves it without an exit; back on, it enters again.
  EXPECT_EQ(zone->enters, 3);
  // The sitter accounts for two of the three enters, its first and the one after it is switched
  // back on, while switching it off adds no exit.
  EXPECT_EQ(zone->exits, 1);
  EXPECT_EQ(hopper->hops, 4);
  // As many landings as hops: no hop is still in the air at the last frame.
  EXPECT_EQ(hopper->landings, 4);
  EXPECT_TRUE(probe->hit);
  EXPECT_EQ(probe->ground, "Ground");
  EXPECT_GT(sim.component<ExamplePhysicsCounter>("Crate (1)")->lastImpulse, 0.f);
}

TEST(ModuleScenes, UiTapOnAButtonShowsInTheState) {
  eng::Simulation sim(realContent());
  std::string error;
  ASSERT_TRUE(sim.load("ui", &error)) << error;
  auto script = eng::InputScript::load(std::string(TIDEMAW_TEST_DATA_DIR) + "/../ui/data/tap_button.json");
  ASSERT_TRUE(script) << script.error;
  sim.engine().setInputScript(std::move(script.script));
  sim.step(60);
  auto* counter = sim.scene().findComponent<ExampleUiCounter>();
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->taps, 1) << "the tap on the button";
  EXPECT_EQ(counter->worldTaps, 1) << "the tap on empty screen reaches the world; the button's does not";
}

TEST(ModuleScenes, WebDownloadFromSceneData) {
  test::HttpServer server({{"/games.txt", test::HttpResponse(200, "text/plain", "Croc Run;com.example.run\nMore;x\n")}});
  ASSERT_TRUE(server.running());
  test::TempDir content;
  // The scene is written here because the server's address is known only once it is running.
  content.write("scenes/web.json", R"({ "objects": [ { "name": "Fetcher", "components": [
      { "type": "ExampleWebFetch", "url": ")" + server.url("/games.txt") + R"(" } ] } ] })");
  for (bool offline : {false, true}) {
    SCOPED_TRACE(offline ? "offline" : "online");
    eng::SimulationOptions o = realContent();
    o.content = content.path();
    eng::Simulation sim(o);
    // Set before the load, so that the component cannot begin its download in the wrong mode.
    eng::web().setOffline(offline);
    ASSERT_TRUE(sim.load("web"));
    auto* fetch = sim.component<ExampleWebFetch>("Fetcher");
    // The first step lets the component send its request, the wait covers the transfer, and the
    // second step hands it the result. Reading the status earlier would find it unfinished.
    sim.step(1);
    ASSERT_TRUE(eng::web().waitForResults(5));
    sim.step(1);
    if (offline) {
      // rfind with position 0 can match only at the very start, so this checks that the status
      // begins with "failed".
      EXPECT_EQ(fetch->status.rfind("failed", 0), 0u) << fetch->status;
    } else {
      EXPECT_EQ(fetch->status, "ok");
      // The served text has two lines; only the first may appear here, without its line break.
      EXPECT_EQ(fetch->firstLine, "Croc Run;com.example.run");
    }
  }
}

TEST(ModuleScenes, TheContentWebSceneRunsOfflineHeadless) {
  eng::Simulation sim(realContent());
  ASSERT_TRUE(sim.load("web"));
  // Going offline after the load is early enough here, as the request waits for the first step.
  eng::web().setOffline(true);
  sim.step(1);
  ASSERT_TRUE(eng::web().waitForResults(5));
  sim.step(1);
  EXPECT_NE(sim.component<ExampleWebFetch>("Fetcher")->status.find("offline"), std::string::npos);
}
