// Feet that plant: in the real play scene, driven through the real input path (scripted stick
// and the dash key) at a fixed step and seed, a foot on the ground stays where it was put
// down while the body goes over it: walking, running, dashing, backing, turning on the spot
// and curving, and for animals walking, running and swinging onto a new heading. Measured on the feet's joints as the animation
// poses them, in the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Simulation.h"
#include "engine/model/MeshPart.h"
#include "engine/physics/Physics.h"
#include "engine/platform/InputScript.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/NPCBehaviour.h"
#include "tests/support/Progress.h"
#include "tests/support/TestKinds.h"

namespace {

using eng::vec3;

const char* const kFeet[] = {"Body/LegFL/FootFL", "Body/LegFR/FootFR", "Body/LegBL/FootBL", "Body/LegBR/FootBR"};

// The lowest point of a part's mesh in a frame.
float lowest(const eng::GameObject& part, const glm::mat4& toFrame) {
  float low = INFINITY;
  if (auto* m = part.getComponent<eng::MeshPart>(); m && m->mesh.ptr) {
    const glm::mat4 to = toFrame * part.transform().localToWorld();
    for (const vec3& v : m->mesh.ptr->positions) low = std::min(low, (to * glm::vec4(v, 1)).y);
  }
  return low;
}

// What a stretch of frames showed: the body's speed over the ground (or, turning, the speed
// of its feet's places round it) and the mean world speed of the feet while on the ground.
struct Gait {
  float body = 0;   // m/s
  float feet = 0;   // m/s, standing feet
  int standing = 0; // foot-frames on the ground
  float strides = 0; // cycles a second of the playing clip
  float stretch = 0; // the most any leg was stretched
  std::string states;
};

class Planting : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticData::ResetRunState();
    eng::SimulationOptions o;
    o.content = TIDEMAW_CONTENT_DIR;
    o.seed = 1;
    o.dt = 0.02f;  // one physics step a frame
    sim = std::make_unique<eng::Simulation>(o);
    std::string error;
    test::completeTutorial();  // straight into the game
    ASSERT_TRUE(sim->load(MainConroller::kPlayScene, &error)) << error;
    player = sim->component<PlayerController>("Player");
    ASSERT_NE(player, nullptr);
    player->energy_refill_time = 0.01f;  // a dash is never short of energy
  }
  void TearDown() override {
    sim.reset();
    StaticData::ResetRunState();
  }

  // The stick and keys as a device feeds them: an input script due on the next frame.
  void input(const std::string& events) {
    const int64_t next = eng::Time::frameCount();
    std::string text = R"({"events": [)";
    std::string e = events;
    for (std::size_t at = e.find("$F"); at != std::string::npos; at = e.find("$F")) e.replace(at, 2, std::to_string(next));
    for (std::size_t at = e.find("$G"); at != std::string::npos; at = e.find("$G")) e.replace(at, 2, std::to_string(next + 1));
    text += e + "]}";
    auto parsed = eng::InputScript::parse(text, "gait");
    ASSERT_TRUE(parsed) << parsed.error;
    sim->engine().setInputScript(std::move(parsed.script));
  }
  void stick(float h, float v) {
    input(R"({"frame": $F, "axis": "Horizontal", "value": )" + std::to_string(h) + R"(}, {"frame": $F, "axis": "Vertical", "value": )" +
          std::to_string(v) + "}");
  }

  // Stands the crocodile on open ground facing `yaw` degrees.
  void placePlayer(float x, float z, float yaw) {
    const auto ground = eng::Physics::raycast({x, 200, z}, {0, -1, 0}, 400, eng::LayerMask::getMask({"Ground", "Water"}));
    ASSERT_TRUE(ground);
    player->transform().setPosition(ground->point + vec3(0, 0.2f, 0));
    player->transform().setRotation(glm::angleAxis(glm::radians(yaw), vec3(0, 1, 0)));
    eng::Physics::syncTransforms();
    sim->stepSeconds(0.5f);
  }

  // Steps `seconds` and measures the creature at `root`. A foot stands on the ground while
  // its leg's lowest corner is in the lowest quarter of the rise it makes over the stretch,
// measured over the ground.
  Gait measure(eng::GameObject& root, float seconds, bool turning = false) {
    const int n = int(std::lround(seconds / 0.02f));
    struct Sample {
      vec3 body;
      float yaw;
      vec3 foot[4];
      float sole[4];
    };
    std::vector<Sample> s;
    const eng::Animator* anim = root.getComponent<eng::Animator>();
    Gait g;
    eng::AnimatorStateInfo was;
    for (int k = 0; k <= n; ++k) {
      if (k) sim->step(1);
      Sample x;
      const eng::Transform& t = root.transform();
      x.body = t.position();
      const vec3 f = t.forward();
      x.yaw = std::atan2(f.x, f.z);
      for (int i = 0; i < 4; ++i) {
        const eng::GameObject* foot = root.findChild(kFeet[i]);
        EXPECT_TRUE(foot) << kFeet[i];
        if (!foot) return g;
        x.foot[i] = foot->transform().position();
        // Over the terrain under it: the model is laid along slopes (GroundAlign), so in the
        // level root's frame a standing sole rises and falls with the tilt.
        x.sole[i] = lowest(*foot->parent(), glm::mat4(1)) - eng::Physics::terrainHeight(x.foot[i]).value_or(0);
      }
      s.push_back(x);
      for (int i = 0; i < 4; ++i) {
        const eng::vec3 sc = root.findChild(kFeet[i])->parent()->transform().localScale();
        g.stretch = std::max({g.stretch, sc.x, sc.y, sc.z});
      }
      const eng::AnimatorStateInfo now = anim->currentState(0);
      if (k && now.state == was.state) g.strides += (now.normalizedTime - was.normalizedTime) / seconds;
      was = now;
      const std::string st(anim->currentState(0).name);
      if (g.states.find(st) == std::string::npos) g.states += (g.states.empty() ? "" : " ") + st;
    }
    const float dt = 0.02f;
    float travelled = 0, turned = 0, reach = 0, slid = 0;
    for (int k = 0; k < n; ++k) {
      const vec3 d = s[std::size_t(k) + 1].body - s[std::size_t(k)].body;
      travelled += std::hypot(d.x, d.z);
      turned += std::fabs(std::remainder(s[std::size_t(k) + 1].yaw - s[std::size_t(k)].yaw, 2 * float(M_PI)));
    }
    for (int i = 0; i < 4; ++i) {
      float lo = INFINITY, hi = -INFINITY;
      for (const Sample& x : s) lo = std::min(lo, x.sole[i]), hi = std::max(hi, x.sole[i]);
      const float onGround = lo + 0.25f * (hi - lo);
      for (int k = 0; k < n; ++k) {
        const Sample &a = s[std::size_t(k)], &b = s[std::size_t(k) + 1];
        reach += std::hypot(a.foot[i].x - a.body.x, a.foot[i].z - a.body.z) / float(4 * n);
        if (a.sole[i] > onGround || b.sole[i] > onGround) continue;
        slid += std::hypot(b.foot[i].x - a.foot[i].x, b.foot[i].z - a.foot[i].z);
        ++g.standing;
      }
    }
    g.body = turning ? turned / (dt * float(n)) * reach : travelled / (dt * float(n));
    g.feet = g.standing ? slid / (dt * float(g.standing)) : INFINITY;
    return g;
  }

  NPCBehaviour* spawned(const std::string& kind) {
    auto* spawner = BotController::Instance.get();
    spawner->keys = {kind};
    spawner->max_objects = 1;
    for (int i = 0; i < 500; ++i) {
      sim->step(1);
      for (NPCBehaviour* n : spawner->GetSpawnedObjects()) {
        if (n->gameObject()->name().find(kind) != std::string::npos) return n;
      }
    }
    return nullptr;
  }

  void report(const std::string& what, const Gait& g, float speedFrom, float speedTo, int standing = 40) {
    std::printf("[ gait ] %-28s body %5.2f m/s, standing feet %5.3f m/s (%4.1f%%) over %d foot-frames; %s\n", what.c_str(), g.body, g.feet,
                100 * g.feet / g.body, g.standing, g.states.c_str());
    EXPECT_GT(g.body, speedFrom) << what;
    EXPECT_LT(g.body, speedTo) << what;
    EXPECT_GT(g.standing, standing) << what << ": feet on the ground";
    EXPECT_LT(g.feet, 0.12f * g.body) << what << ": a standing foot slides";
  }

  std::unique_ptr<eng::Simulation> sim;
  PlayerController* player = nullptr;
};

TEST_F(Planting, ThePlayersFeetStandStillWalkingRunningDashingBackingAndTurning) {
  eng::GameObject& croc = *player->gameObject();
  placePlayer(0, -14, 30);
  stick(0, 0.4f);  // 2.4 m/s: a walk
  sim->stepSeconds(0.6f);
  report("player walk (stick 0.4)", measure(croc, 1.5f), 2.2f, 2.6f);

  stick(0, 1);  // 6 m/s: the run
  sim->stepSeconds(0.6f);
  report("player run (stick 1)", measure(croc, 1.5f), 5.6f, 6.2f);

  // The dash key, as a keyboard presses it: 13.2 m/s for 1.2 s. The legs bound: a few
  // strides a second, each foot down for only 0.03 s (so 50 frames a second see few
  // foot-frames; the clip test samples its stances finely), none stretched past what a
  // walk asks.
  input(R"({"frame": $F, "button": "Dash", "down": true}, {"frame": $G, "button": "Dash", "down": false})");
  sim->stepSeconds(0.25f);
  const Gait dash = measure(croc, 0.85f);
  report("player dash", dash, 12.5f, 13.5f, 4);
  std::printf("[ gait ] player dash: %.2f strides a second, legs stretched up to %.2fx\n", dash.strides, dash.stretch);
  EXPECT_EQ(dash.states, "Dash");
  EXPECT_LT(dash.strides, 4.5f);
  EXPECT_LT(dash.stretch, 1.6f);  // the run, played this fast, stretched them 1.77x
  stick(0, 0);
  sim->stepSeconds(2);

  stick(0, -1);  // 2.5 m/s backward
  sim->stepSeconds(0.6f);
  const Gait back = measure(croc, 1.5f);
  EXPECT_NE(back.states.find("WalkBack"), std::string::npos) << back.states;
  report("player backing (stick -1)", back, 2.3f, 2.6f);

  stick(1, 0);  // turning on the spot, 110 degrees a second
  sim->stepSeconds(0.6f);
  const Gait turn = measure(croc, 1.5f, true);
  EXPECT_EQ(turn.states, "Turn");
  report("player turning on the spot", turn, 0.5f, 3);

  // Put somewhere else mid-run (a mission's start place): one physics step sees the jump,
  // and the legs do not take it for a stride.
  stick(0, 1);
  sim->stepSeconds(0.5f);
  const eng::Animator* legs = croc.getComponent<eng::Animator>();
  player->transform().setPosition(player->transform().position() + player->transform().forward() * 40.f);
  eng::Physics::syncTransforms();
  for (int i = 0; i < 3; ++i) {
    sim->step(1);
    EXPECT_LE(legs->getFloat("GroundSpeed"), 6.01f);
  }

  // A sideways push short of turning: no leg moves at all.
  stick(0.6f, 0);
  sim->stepSeconds(0.6f);
  const eng::Animator* anim = croc.getComponent<eng::Animator>();
  EXPECT_TRUE(anim->isInState(0, "Idle"));
}

// Turning as it goes (the stick held diagonally): the clips plant feet for a straight path,
// so the standing feet are held by the animator while the body swings round over them.
TEST_F(Planting, ThePlayersFeetStandStillOnACurve) {
  eng::GameObject& croc = *player->gameObject();
  placePlayer(0, -14, 30);
  const struct {
    const char* what;
    float h, v, from, to;
  } curves[] = {
      {"player walk curving (1, 0.4)", 1, 0.4f, 2.2f, 2.6f},
      {"player run curving (1, 1)", 1, 1, 5.6f, 6.2f},
      {"player run curving left (-1, 1)", -1, 1, 5.6f, 6.2f},
  };
  for (const auto& c : curves) {
    stick(c.h, c.v);
    sim->stepSeconds(0.6f);
    report(c.what, measure(croc, 1.5f), c.from, c.to);
  }
  // Further from the camera than the animator holds feet, the clips' feet are left as they
  // are: on a curve they drag.
  croc.getComponent<eng::Animator>()->footLockDistance = 1;
  stick(1, 0.4f);
  sim->stepSeconds(0.6f);
  const Gait far = measure(croc, 1.5f);
  std::printf("[ gait ] %-28s body %5.2f m/s, standing feet %5.3f m/s (%4.1f%%), not held\n", "player walk curving, far", far.body, far.feet,
              100 * far.feet / far.body);
  EXPECT_GT(far.feet, 0.25f * far.body);
}

class AnimalPlanting : public Planting, public testing::WithParamInterface<const char*> {};

TEST_P(AnimalPlanting, FeetStandStillWalkingAndRunning) {
  const std::string kind = GetParam();
  NPCBehaviour* animal = spawned(kind);  // before others fill the spawner's places
  ASSERT_TRUE(animal) << kind;
  animal->agressive = false;  // not to turn on the player mid-measure
  animal->min_state_time = animal->max_state_time = 100;
  // On the open ground where the crocodile starts, heading the way it ran (30 degrees), the
  // crocodile a little way off to one side so that a flight does not calm down at once.
  placePlayer(-10, -14, 0);
  const auto ground = eng::Physics::raycast({0, 200, -14}, {0, -1, 0}, 400, eng::LayerMask::getMask({"Ground", "Water"}));
  ASSERT_TRUE(ground);
  const eng::quat heading = glm::angleAxis(glm::radians(30.f), vec3(0, 1, 0));
  animal->transform().setPosition(ground->point + vec3(0, 0.1f, 0));
  animal->transform().setRotation(heading);
  eng::Physics::syncTransforms();
  animal->SetState(NPCBehaviour::States::Walk);
  animal->target_rotation = heading;  // straight on: turning while walking is not measured here
  sim->stepSeconds(1);
  report(kind + " walk", measure(*animal->gameObject(), 1.5f), 0.9f * animal->walk_speed, 1.05f * animal->walk_speed);
  animal->SetState(NPCBehaviour::States::Panic);  // off at a gallop
  animal->target_rotation = heading;
  sim->stepSeconds(0.5f);
  report(kind + " run", measure(*animal->gameObject(), 1), 0.9f * animal->dash_speed, 1.05f * animal->dash_speed, 25);
  // Fleeing onto a new heading: it swings round a right angle as it runs.
  animal->target_rotation = heading * glm::angleAxis(glm::radians(90.f), vec3(0, 1, 0));
  report(kind + " run swinging 90 degrees", measure(*animal->gameObject(), 0.8f), 0.85f * animal->dash_speed, 1.05f * animal->dash_speed, 20);
  animal->SetState(NPCBehaviour::States::Idle);
  sim->stepSeconds(0.5f);
  const Gait still = measure(*animal->gameObject(), 0.5f);
  EXPECT_LT(still.body, 0.05f);
  EXPECT_EQ(still.states, "Idle");
}

INSTANTIATE_TEST_SUITE_P(Kinds, AnimalPlanting, testing::Values("Zebra", "Lion", "Elephant"),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
