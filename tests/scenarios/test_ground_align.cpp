// Bodies stay level on the banks (their rotation is frozen), so the model is laid along the
// ground instead. The long 3.4 m crocodile shows it best: before, climbing out of the first pool the 3.4 m crocodile rested
// on its front end with its tail up to 1 m over the slope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "engine/core/Simulation.h"
#include "engine/physics/GroundAlign.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/platform/InputScript.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "tests/support/Progress.h"

namespace {

// Nose-up angle of a direction, in degrees.
float elevation(eng::vec3 d) { return glm::degrees(std::atan2(d.y, std::hypot(d.x, d.z))); }

}  // namespace

TEST(GroundAlign, TheCrocodileLiesAlongTheBankOutOfTheFirstPoolAndLevelOnTheFlat) {
  StaticData::ResetRunState();
  eng::SimulationOptions o;
  o.content = TIDEMAW_CONTENT_DIR;
  o.seed = 1;
  o.dt = 0.02f;
  eng::Simulation sim(o);
  test::completeTutorial();
  ASSERT_TRUE(sim.load(MainConroller::kPlayScene));
  // Forward from the start, down into the first pool and out up its steep bank, with a dash.
  auto script = eng::InputScript::parse(R"({"events": [
      {"frame": 0, "axis": "Vertical", "value": 1.0},
      {"frame": 500, "button": "Dash", "down": true},
      {"frame": 501, "button": "Dash", "down": false}]})", "climb");
  ASSERT_TRUE(script) << script.error;
  sim.engine().setInputScript(std::move(script.script));
  auto* ground = sim.component<eng::TerrainCollider>("Terrain");
  eng::GameObject* player = sim.find("Player");
  ASSERT_NE(ground, nullptr);
  ASSERT_NE(player, nullptr);
  auto* align = player->getComponent<eng::GroundAlign>();
  ASSERT_NE(align, nullptr);
  eng::GameObject* body = player->findChild(align->part);
  ASSERT_NE(body, nullptr);

  // The terrain's slope along the crocodile's heading, over the length of its body, for the
  // last frames: a fair comparison only where the slope has held for a while (the model
  // follows it smoothed).
  std::deque<float> slopes;
  float steepest = 0, worstOnBank = 0, worstOnFlat = 0;
  int bankFrames = 0, flatFrames = 0;
  for (int frame = 0; frame < 700; ++frame) {
    sim.step();
    const eng::Transform& t = player->transform();
    const eng::vec3 c = t.transformPoint(align->pivot);
    const eng::vec3 ahead = t.forward() * (align->length * 0.5f);
    const float slope = glm::degrees(std::atan2(ground->heightAt(c + ahead) - ground->heightAt(c - ahead), align->length));
    slopes.push_back(slope);
    if (slopes.size() > 15) slopes.pop_front();
    const auto [lo, hi] = std::minmax_element(slopes.begin(), slopes.end());
    const bool onGround = t.position().y - ground->heightAt(c) < 0.6f;
    if (slopes.size() < 15 || *hi - *lo > 2 || !onGround) continue;
    // What is drawn: the model's root part, animation included (on the flat), and the tilt
    // laid under the animation (on the bank, where the dash clip rears the body by a few
    // degrees of its own).
    const float drawn = elevation(body->transform().forward());
    steepest = std::max(steepest, std::fabs(slope));
    if (std::fabs(slope) > 10) {
      ++bankFrames;
      worstOnBank = std::max(worstOnBank, std::fabs(align->pitch() - slope));
    } else if (std::fabs(slope) < 1) {
      ++flatFrames;
      worstOnFlat = std::max(worstOnFlat, std::fabs(drawn));
    }
  }
  EXPECT_GT(steepest, 20.f) << "the walk never met the steep bank";
  EXPECT_GT(bankFrames, 10);
  EXPECT_GT(flatFrames, 50);
  EXPECT_LT(worstOnBank, 4.f) << "on the bank the model does not follow the slope";
  EXPECT_LT(worstOnFlat, 1.5f) << "on the flat the model is not level";
}
