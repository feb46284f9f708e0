// The real sandbox scene, headless: held forwards for three seconds the crocodile walks ahead
// over the terrain and the follow camera keeps behind it; the on-screen stick walks it too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/sample/SandboxWalker.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Simulation.h"
#include "engine/core/Time.h"
#include "engine/platform/InputScript.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/ui/UiClick.h"
#include "engine/ui/UiModule.h"

namespace {

using eng::vec3;

// The simulation owns everything the raw pointers refer to; they are looked up once, after the
// scene has loaded, and are meant to be used only while sim holds that scene.
class SandboxWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::SimulationOptions o;
    o.content = TIDEMAW_CONTENT_DIR;
    sim = std::make_unique<eng::Simulation>(o);
    std::string error;
    ASSERT_TRUE(sim->load("sandbox", &error)) << error;
    player = sim->find("Player");
    camera = sim->find("MainCamera");
    terrain = sim->component<eng::TerrainCollider>("Terrain");
    walker = sim->component<SandboxWalker>("Player");
    steps = sim->component<eng::AudioSource>("Player/Footsteps");
    // Fatal on purpose: googletest skips the test body after a fatal failure in SetUp, so the
    // tests and helpers use these pointers without null checks.
    ASSERT_TRUE(player && camera && terrain && walker && steps);
    sim->stepSeconds(1);  // settle on the ground
    // Both are taken after the settling second, so a drop onto the terrain does not count as
    // distance walked.
    start = player->transform().position();
    heading = player->transform().forward();
  }
  // Measured against the terrain at the object's own position; a negative result means it has sunk
  // below the surface.
  float aboveGround(const eng::GameObject* go) const {
    const vec3 p = go->transform().position();
    return p.y - terrain->heightAt(p);
  }
  // How the camera sits: behind the player (negative along its heading) and how far.
  void expectCameraBehind() const {
    const vec3 p = player->transform().position();
    const vec3 c = camera->transform().position();
    const vec3 f = player->transform().forward();
    // The dot product is the signed distance along the player's heading: a camera 7 units straight
    // behind gives -7, one in front a positive number.
    EXPECT_LT(glm::dot(c - p, f), -4.0f) << "behind the crocodile";
    // hypot(7, 3.2) is about 7.7, so distances from about 6.7 to 8.7 pass.
    EXPECT_NEAR(glm::length(c - p), std::hypot(7.0f, 3.2f), 1.0f);
    EXPECT_GT(aboveGround(camera), 0.5f - 1e-3f);
    const vec3 look = camera->transform().forward();
    // For unit vectors 0.98 is the cosine of about 11.5 degrees, the most the view may be off the
    // player.
    EXPECT_GT(glm::dot(look, glm::normalize(p - c)), 0.98f) << "looking at it";
  }

  std::unique_ptr<eng::Simulation> sim;
  eng::GameObject* player = nullptr;
  eng::GameObject* camera = nullptr;
  eng::TerrainCollider* terrain = nullptr;
  SandboxWalker* walker = nullptr;
  eng::AudioSource* steps = nullptr;
  vec3 start{0}, heading{0};
};

TEST_F(SandboxWalk, HeldForwardsItWalksAheadOnTheTerrainAndTheCameraFollows) {
  EXPECT_TRUE(walker->grounded);
  EXPECT_TRUE(steps->mute) << "no footsteps while it stands";
  eng::Input& in = sim->engine().input();
  // Set once and not repeated in the loop: the walk relies on the axis keeping its value until it
  // is set to 0 below.
  in.setAxis("Vertical", "script", 1);
  // 150 frames make three seconds at 0.02 s a step. The checks inside are fatal, so a bad stretch
  // reports its first frame instead of every one.
  for (int frame = 0; frame < 150; ++frame) {
    sim->step(1);
    ASSERT_NEAR(aboveGround(player), 0.0f, 0.3f) << "on the ground, frame " << frame;
    ASSERT_GT(aboveGround(camera), 0.5f - 1e-3f) << "camera above the ground, frame " << frame;
  }
  const vec3 moved = player->transform().position() - start;
  // Without losses it would be 4.5 * 3 = 13.5, which leaves 3.5 for getting up to speed and
  // friction.
  EXPECT_GT(glm::dot(moved, heading), 10.0f) << "4.5 m/s for three seconds, less the friction";
  // Taking away the part along the heading leaves the drift across it. The vectors are 3D, so a
  // change of height counts here as well.
  EXPECT_LT(glm::length(moved - heading * glm::dot(moved, heading)), 1.0f) << "straight ahead";
  EXPECT_TRUE(walker->moving);
  EXPECT_FALSE(steps->mute);
  EXPECT_TRUE(steps->isPlaying());
  expectCameraBehind();

  in.setAxis("Vertical", "script", 0);
  // This second is for coming to rest; only the drift during the next one is measured.
  sim->stepSeconds(1);
  const vec3 stopped = player->transform().position();
  sim->stepSeconds(1);
  EXPECT_LT(glm::length(player->transform().position() - stopped), 0.05f) << "let go, it stands";
  EXPECT_TRUE(steps->mute);
  expectCameraBehind();
}

TEST_F(SandboxWalk, TheOnScreenStickWalksItAndTheJumpButtonHops) {
  auto* ui = sim->engine().module<eng::UiModule>();
  eng::vec2 centre;
  ASSERT_TRUE(eng::ui::centreOf(*sim, "HUD/Stick", centre));
  ui->injectPointer(true, centre);
  // The press gets a frame of its own at the centre, so the stick has the pointer before the drag
  // begins.
  sim->step(1);
  ui->injectPointer(true, centre + eng::vec2(0, -200));  // pushed right up, past the rim
  sim->stepSeconds(2);
  EXPECT_NEAR(sim->engine().input().axisRaw("Vertical"), 1.0f, 1e-5f);
  EXPECT_GT(glm::dot(player->transform().position() - start, heading), 6.0f);
  ui->injectPointer(false, centre + eng::vec2(0, -200));
  sim->step(1);
  EXPECT_EQ(sim->engine().input().axisRaw("Vertical"), 0.0f);

  sim->stepSeconds(1);
  ASSERT_TRUE(walker->grounded);
  // click returns the object that took the click, so this also shows that nothing else lies over
  // the button.
  EXPECT_EQ(eng::ui::click(*sim, "HUD/Jump"), sim->find("HUD/Jump"));
  float highest = 0;
  // With gravity near 9.81 a 5 m/s jump peaks after about 0.51 s at about 1.27 m, inside these 0.6
  // s.
  for (int frame = 0; frame < 30; ++frame) {
    sim->step(1);
    highest = std::max(highest, aboveGround(player));
  }
  EXPECT_GT(highest, 0.8f) << "5 m/s up is more than a metre's hop";
  sim->stepSeconds(2);
  EXPECT_TRUE(walker->grounded) << "and back down";
}

TEST_F(SandboxWalk, KeysAndPadsPressTheActionButtons) {
  // The on-screen buttons carry shortcuts: "Attack" (J, pad x) roars, "Jump" (Space, pad a) hops.
  const long next = long(eng::Time::frameCount());
  auto script = eng::InputScript::parse(
      "{\"events\": [{\"frame\": " + std::to_string(next) + ", \"button\": \"Attack\", \"down\": true}, " +
          "{\"frame\": " + std::to_string(next + 1) + ", \"button\": \"Attack\", \"down\": false}, " +
          "{\"frame\": " + std::to_string(next + 2) + ", \"button\": \"Jump\", \"down\": true}]}",
      "keys");
  ASSERT_TRUE(script) << script.error;
  sim->engine().setInputScript(std::move(script.script));
  auto* voice = sim->component<eng::AudioSource>("Player/Voice");
  ASSERT_NE(voice, nullptr);
  // Silence beforehand is what ties the sound after the next step to the button.
  EXPECT_FALSE(voice->isPlaying());
  sim->step(1);
  EXPECT_TRUE(voice->isPlaying()) << "the roar button was pressed";
  float highest = 0;
  // The first two of these frames still play the script's release and jump; the rest leave time
  // for the rise.
  for (int frame = 0; frame < 40; ++frame) {
    sim->step(1);
    highest = std::max(highest, aboveGround(player));
  }
  EXPECT_GT(highest, 0.8f) << "the jump button hopped";
}

}  // namespace
