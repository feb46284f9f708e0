// Day and night by mission on the real play scene (its night levels are scene data), and the
// spinning decoration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Simulation.h"
#include "engine/core/Time.h"
#include "engine/view/RenderModule.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/ui/MyRotation.h"
#include "game/ui/SetDayTime.h"
#include "tests/support/Progress.h"
#include "tests/support/TestKinds.h"

namespace {

// Each test builds its simulation through play(), not in SetUp, because one test may start many
// missions in turn. The time scale and the run state are global, so TearDown puts them back for
// the tests that follow.
class DayTime : public ::testing::Test {
 protected:
  void SetUp() override { StaticData::ResetRunState(); }
  void TearDown() override {
    sim.reset();
    eng::Time::setTimeScale(1);
    StaticData::ResetRunState();
  }
  void play(int mission) {
    eng::SimulationOptions o;
    o.content = TIDEMAW_CONTENT_DIR;
    // The old simulation is destroyed before the next is built; assigning the new one directly
    // would have both alive for a moment.
    sim.reset();
    sim = std::make_unique<eng::Simulation>(o);
    // The mission has to be chosen before the load, since the scene picks day or night from it as
    // it starts.
    StaticData::MissionLevel = mission;
    test::completeTutorial();  // straight into the game
    std::string error;
    ASSERT_TRUE(sim->load(MainConroller::kPlayScene, &error)) << error;
    sim->step(1);  // before the first frame
  }
  // The reference points into the current simulation and is dead after the next play(). Keep a
  // copy to compare across missions.
  const eng::RenderSettings& look() const { return sim->engine().module<eng::RenderModule>()->settings(); }

  test::LogCapture logs;
  std::unique_ptr<eng::Simulation> sim;
};

TEST_F(DayTime, NightMissionsSwitchSkyLightAndFogAndDayKeepsTheScenesLook) {
  play(1);
  // A copy, because the loop below replaces the simulation these settings live in. Mission 1 has
  // to be a day mission for it to serve as the yardstick, which the next check makes sure of.
  const eng::RenderSettings day = look();  // the play scene's own look
  ASSERT_EQ(day.sky, "day");
  ASSERT_NE(day.fog.mode, eng::FogMode::none);
  const SetDayTime* dayTime = sim->component<SetDayTime>("DayTime");
  ASSERT_NE(dayTime, nullptr) << "the play scene decides day or night";
  // Copied for the same reason: the component goes away with its scene. Reading the list from the
  // scene lets the night missions change there without touching this test.
  const std::vector<int> nights = dayTime->levels;
  ASSERT_FALSE(nights.empty()) << "the play scene has night missions";
  for (int mission = 1; mission <= StaticData::kMaxMission; ++mission) {
    SCOPED_TRACE("mission " + std::to_string(mission));
    play(mission);
    const eng::RenderSettings& s = look();
    if (std::find(nights.begin(), nights.end(), mission) != nights.end()) {
      EXPECT_EQ(s.sky, "night");
      EXPECT_FLOAT_EQ(s.lightIntensity, 0.25f);
      EXPECT_FLOAT_EQ(s.ambient, 0.5f);
      EXPECT_EQ(s.fog.mode, eng::FogMode::none);
      EXPECT_NE(s.zenith, day.zenith) << "the night sky's colours";
    } else {
      EXPECT_EQ(s.sky, "day");
      EXPECT_FLOAT_EQ(s.lightIntensity, day.lightIntensity);
      EXPECT_FLOAT_EQ(s.ambient, day.ambient);
      EXPECT_EQ(s.fog.mode, day.fog.mode);
      EXPECT_EQ(s.fog.colour, day.fog.colour) << "the scene's own haze stays";
    }
  }
  // The capture spans every mission started above, and each may log the note of its new store; any
  // other line fails the test.
  for (const auto& l : logs.lines()) {
    EXPECT_NE(l.rfind("no prefs saved yet", 0), std::string::npos) << "only the fresh store's note: " << l;
  }
}

TEST_F(DayTime, TheLevelListDecidesAndDayTurnsFogOn) {
  struct Case {
    const char* what;
    std::vector<int> levels;
    bool fogBefore;
    bool wantNight;
  };
  // All cases play mission 7. {7, 7} holds it, and the repeat changes nothing; {3, 8} does not, so
  // it is day.
  const Case cases[] = {
      {"no night levels", {}, true, false},
      {"listed twice", {7, 7}, true, true},
      {"another level", {3, 8}, true, false},
      {"day after a look without fog", {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The scene's own SetDayTime has already run by now. The probe added below runs after it and
    // has the last word on the look.
    play(7);
    auto& s = sim->engine().module<eng::RenderModule>()->settings();
    // With the fog removed first, fog seen afterwards must have been switched on by the day branch
    // and not merely left alone.
    if (!c.fogBefore) s.fog.mode = eng::FogMode::none;
    auto* dt = sim->scene().createObject("Probe")->addComponent<SetDayTime>();
    // The list is filled in before the step that makes the component decide.
    dt->levels = c.levels;
    sim->step(1);
    EXPECT_EQ(s.sky, c.wantNight ? "night" : "day");
    EXPECT_EQ(s.fog.mode == eng::FogMode::none, c.wantNight) << "fog off only by night";
  }
}

TEST_F(DayTime, ARotationSpinsAboutItsOwnAxesInGameTime) {
  play(1);
  eng::GameObject* go = sim->scene().createObject("Spinner");
  // Tilted so that its own y no longer points along the world's y. A spin about the world axis
  // would swing the up vector round, and the check below would catch it.
  go->transform().setRotation(eng::quat(glm::radians(eng::vec3(0, 0, 90))));  // on its side
  auto* spin = go->addComponent<MyRotation>();
  spin->yRotation = 90;
  const eng::vec3 up = go->transform().up();
  sim->step(50);  // 50 frames of 0.02 s: a quarter turn about its own y
  EXPECT_NEAR(glm::distance(go->transform().up(), up), 0, 1e-3f) << "its own y stays put";
  // The tilt about z left forward at +z, so after 90 degrees the dot product is 0, whichever way
  // it turned.
  EXPECT_NEAR(glm::dot(go->transform().forward(), eng::vec3(0, 0, 1)), 0, 1e-3f) << "a quarter turn";
  const eng::quat before = go->transform().rotation();
  eng::Time::setTimeScale(0);
  sim->stepSeconds(1);
  // Exact equality is meant: at scale 0 not even a tiny turn may be added.
  EXPECT_EQ(go->transform().rotation(), before) << "paused, it stands still";
}

}  // namespace
