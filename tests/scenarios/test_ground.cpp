// The crocodile and the animals walk on the ground, never into or through it: walking forward
// from the start and dashing while climbing out of the first pool once dropped the crocodile
// through the terrain for ever, and once that was stopped the climb juddered: the level 3.4 m
// capsule dug into the bank a little more each step and was thrown back up every few frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Simulation.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/platform/InputScript.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "tests/support/Progress.h"

namespace {

// The lowest gap between a capsule and the terrain, taken as the spheres along its axis: each
// sphere's bottom against the ground under its centre. Touching a slope, a sphere's bottom is
// above the ground under its centre, so a negative gap is a part dug into the ground.
float gapUnder(const eng::CapsuleCollider& c, const eng::TerrainCollider& ground) {
  const eng::Transform& t = c.transform();
  eng::vec3 axis(0);
  axis[int(c.direction)] = 1;
  const float half = std::max(0.f, c.height * 0.5f - c.radius);
  float gap = 1e9f;
  for (int i = 0; i <= 16; ++i) {
    const eng::vec3 p = t.transformPoint(c.center + axis * (-half + 2 * half * float(i) / 16));
    gap = std::min(gap, p.y - c.radius - ground.heightAt(p));
  }
  return gap;
}

// Nearer than this to the ground, a body stands or walks on it.
constexpr float kOnTheGround = 0.05f;

struct Walk {
  const char* name;
  const char* script;
  int frames;
};

// Through the real input path: a turn is the stick held right (2.2° a frame), then the walk
// forward; dashes on the banks.
const Walk kWalks[] = {
    {"forward walk, a dash out of the first pool", R"({"events": [
        {"frame": 0, "axis": "Vertical", "value": 1.0},
        {"frame": 500, "button": "Dash", "down": true},
        {"frame": 501, "button": "Dash", "down": false}]})", 700},
    // Across the first pool's far side and up the long north-eastern hill to its top.
    {"up the north-eastern hill", R"({"events": [
        {"frame": 0, "axis": "Horizontal", "value": 1.0},
        {"frame": 4, "axis": "Horizontal", "value": 0.0},
        {"frame": 4, "axis": "Vertical", "value": 1.0},
        {"frame": 1400, "button": "Dash", "down": true},
        {"frame": 1401, "button": "Dash", "down": false},
        {"frame": 1800, "button": "Dash", "down": true},
        {"frame": 1801, "button": "Dash", "down": false}]})", 2300},
    // Down into the south-eastern pool and out up its far side with a dash.
    {"through the south-eastern pool", R"({"events": [
        {"frame": 0, "axis": "Horizontal", "value": 1.0},
        {"frame": 47, "axis": "Horizontal", "value": 0.0},
        {"frame": 47, "axis": "Vertical", "value": 1.0},
        {"frame": 1150, "button": "Dash", "down": true},
        {"frame": 1151, "button": "Dash", "down": false}]})", 1500},
};

TEST(Ground, WalksOverBanksAndHillsStayOnTheGroundWithoutJudder) {
  for (const Walk& w : kWalks) {
    SCOPED_TRACE(w.name);
    StaticData::ResetRunState();
    eng::SimulationOptions o;
    o.content = TIDEMAW_CONTENT_DIR;
    o.seed = 1;
    o.dt = 0.02f;
    eng::Simulation sim(o);
    test::completeTutorial();  // time runs from the first frame
    ASSERT_TRUE(sim.load(MainConroller::kPlayScene));
    auto script = eng::InputScript::parse(w.script, "walk");
    ASSERT_TRUE(script) << script.error;
    sim.engine().setInputScript(std::move(script.script));
    auto* ground = sim.component<eng::TerrainCollider>("Terrain");
    eng::GameObject* player = sim.find("Player");
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(player, nullptr);
    auto* capsule = player->getComponent<eng::CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    int errLines = 0, netLines = 0;
    std::string netLine;
    eng::log::Sink old = eng::log::setSink([&](eng::LogLevel, std::string_view line) {
      errLines += line == "Err";
      if (line.find("under the terrain") != std::string_view::npos && !netLines++) netLine = line;
    });

    // Per frame: the player's gap to the ground, its rise since the last frame and its vertical
    // speed as drawn.
    const char* csv = std::getenv("TIDEMAW_GROUND_CSV");  // a folder: one file per walk
    FILE* out = nullptr;
    if (csv) {
      std::string file = std::string(csv) + "/" + w.name + ".csv";
      std::replace(file.begin() + long(std::string(csv).size()) + 1, file.end(), ' ', '-');
      out = std::fopen(file.c_str(), "w");
      if (out) std::fprintf(out, "frame,x,y,z,gap,rise,vertical_speed\n");
    }
    float lowest = 1e9f, worstRise = 0, worstJolt = 0, lowestAnimal = 1e9f;
    int lowestFrame = -1, riseFrame = -1, joltFrame = -1;
    std::string lowestAnimalName;
    eng::vec3 last = player->transform().position();
    float lastRise = 0, climbed = 0, lastGap = 0;
    bool lastGrounded = false;
    for (int frame = 0; frame < w.frames; ++frame) {
      sim.step();
      const eng::vec3 p = player->transform().position();
      const float gap = gapUnder(*capsule, *ground);
      const float rise = p.y - last.y;
      const float run = std::hypot(p.x - last.x, p.z - last.z);
      if (out) std::fprintf(out, "%d,%.3f,%.4f,%.3f,%.4f,%.4f,%.3f\n", frame, p.x, p.y, p.z, gap, rise, rise / o.dt);
      if (gap < lowest) {
        lowest = gap;
        lowestFrame = frame;
      }
      // On the ground (a fall off a ledge lands as it must), a frame rises or drops at most
      // what its run gives on the steepest bank (28°)...
      const bool grounded = gap < kOnTheGround && lastGap < kOnTheGround;
      const float excess = std::fabs(rise) - run * 0.55f;
      if (grounded && excess > worstRise) {
        worstRise = excess;
        riseFrame = frame;
      }
      // ...and the rise changes smoothly, not in kicks up and drops back.
      if (grounded && lastGrounded && std::fabs(rise - lastRise) > worstJolt) {
        worstJolt = std::fabs(rise - lastRise);
        joltFrame = frame;
      }
      lastGap = gap;
      lastGrounded = grounded;
      climbed += std::max(0.f, rise);
      last = p;
      lastRise = rise;
      for (eng::Rigidbody* rb : sim.scene().findComponents<eng::Rigidbody>()) {
        auto* c = rb->getComponent<eng::CapsuleCollider>();
        // Far ones are out of the physics world, moved simply (docs/physics.md).
        if (rb->isKinematic || rb->isSimplified() || !c || !c->isActiveAndEnabled() || rb->gameObject() == player) continue;
        const float g = gapUnder(*c, *ground);
        if (g < lowestAnimal) {
          lowestAnimal = g;
          lowestAnimalName = rb->gameObject()->path() + " at frame " + std::to_string(frame);
        }
      }
    }
    if (out) std::fclose(out);
    eng::log::setSink(old);
    EXPECT_GT(climbed, 4.f) << "the walk should climb a bank";
    // Falling for ever made the spawner's bot repeat "Err"; one miss of its own is the scene's.
    EXPECT_LE(errLines, 1);
    EXPECT_EQ(netLines, 0) << "the safety net had to lift a body: " << netLine;
    EXPECT_GT(lowest, -0.03f) << "the crocodile was " << -lowest << " m in the ground at frame " << lowestFrame;
    EXPECT_LT(worstRise, 0.02f) << "a jump of " << worstRise << " m beyond the slope at frame " << riseFrame;
    EXPECT_LT(worstJolt, 0.05f) << "the rise changed by " << worstJolt << " m from one frame to the next at frame " << joltFrame;
    EXPECT_GT(lowestAnimal, -0.05f) << lowestAnimalName << " was " << -lowestAnimal << " m in the ground";
  }
  StaticData::ResetRunState();
}

}  // namespace
