// The herd on the real play scene, headless at a fixed step and seed, played by script: a
// level-4 crocodile reaches level 5 by its kills, tames a wild crocodile with the companion
// button, quits, and on the next start finds the companion behind it, following on the walk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Simulation.h"
#include "engine/platform/InputScript.h"
#include "engine/platform/Prefs.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/herd/Ally.h"
#include "game/herd/AllyController.h"
#include "game/player/CD_Button.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/NPCBehaviour.h"
#include "tests/support/Progress.h"
#include "tests/support/TestKinds.h"

namespace {

using eng::vec3;

// Set to a folder, the test leaves its saved progress there (a herd tamed): the screenshot of
// docs/screenshots starts from it (tidemaw --data-dir FOLDER ...).
constexpr const char* kKeepSaves = "TIDEMAW_HERD_SAVES";

class HerdPlay : public ::testing::Test {
 protected:
  void TearDown() override {
    sim.reset();
    StaticData::ResetRunState();
  }
  void Start(const std::function<void(eng::Prefs&)>& before = {}) {
    sim.reset();
    StaticData::ResetRunState();
    eng::SimulationOptions o;
    o.content = TIDEMAW_CONTENT_DIR;
    o.dataDir = saves();
    o.seed = 1;
    o.dt = 0.02f;
    sim = std::make_unique<eng::Simulation>(o);
    test::completeTutorial();
    if (before) {
      before(eng::prefs());
      eng::prefs().save();
    }
    std::string error;
    ASSERT_TRUE(sim->load(MainConroller::kPlayScene, &error)) << error;
    player = sim->component<PlayerController>("Player");
    ASSERT_NE(player, nullptr);
  }
  std::filesystem::path saves() const {
    if (const char* keep = std::getenv(kKeepSaves)) {
      std::filesystem::create_directories(keep);
      return keep;
    }
    return dir.path();
  }
  void stick(float h, float v) {
    sim->engine().input().setAxis("Horizontal", "test", h);
    sim->engine().input().setAxis("Vertical", "test", v);
  }
  void press(const std::string& button) {
    const int64_t next = eng::Time::frameCount();
    const std::string text = R"({"events": [{"frame": )" + std::to_string(next) + R"(, "button": ")" + button +
                             R"(", "down": true}, {"frame": )" + std::to_string(next + 1) + R"(, "button": ")" + button +
                             R"(", "down": false}]})";
    auto parsed = eng::InputScript::parse(text, "press");
    ASSERT_TRUE(parsed) << parsed.error;
    sim->engine().setInputScript(std::move(parsed.script));
    sim->step(2);
  }
  static float flat(vec3 a, vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
  float bearing(vec3 to) const {
    const vec3 f = player->transform().forward(), d = to - player->position();
    float a = std::atan2(d.x, d.z) - std::atan2(f.x, f.z);
    while (a > float(M_PI)) a -= 2 * float(M_PI);
    while (a < -float(M_PI)) a += 2 * float(M_PI);
    return a * 180 / float(M_PI);
  }
  bool inReach(const eng::Component* c) const {
    for (const auto& r : player->linked_ojects) {
      if (r.component() == c) return true;
    }
    return false;
  }

  test::LogCapture logs;
  test::TempDir dir;
  std::unique_ptr<eng::Simulation> sim;
  PlayerController* player = nullptr;
};

TEST_F(HerdPlay, LevelFiveByKillsTamesThroughTheButtonAndTheCompanionComesBackAndFollows) {
  // A level-4 crocodile just short of level 5.
  Start([](eng::Prefs& p) {
    p.setInt("GoldCurrent", 500);
    p.setInt("GoldTotal", 180);
    p.setInt("PlayerLevel", 4);
    p.setInt("HigestLevel", 1);
  });
  sim->stepSeconds(0.5);
  auto* spawner = BotController::Instance.get();
  ASSERT_NE(spawner, nullptr);

  // Hunt zebras until the kill rewards lift it to level 5: turn to it, run at it, dash when it
  // gets away, bite when it is in reach.
  for (int kill = 0; kill < 4 && StaticData::PlayerLevel < 5; ++kill) {
    NPCBehaviour* zebra = nullptr;
    for (int i = 0; i < 500 && !zebra; ++i) {
      sim->step(1);
      for (NPCBehaviour* npc : spawner->GetSpawnedObjects()) {
        if (npc->npc_type == NPCType::Zebra && !npc->Dead() && npc->isActiveAndEnabled()) zebra = npc;
      }
    }
    ASSERT_NE(zebra, nullptr) << "a zebra is spawned";
    for (int frame = 0; frame < 60 * 50 && !zebra->Dead(); ++frame) {
      ASSERT_FALSE(player->Dead()) << "the crocodile was killed while hunting";
      const float turn = bearing(zebra->transform().position());
      stick(std::fabs(turn) > 6 ? (turn > 0 ? 1.f : -1.f) : 0.f, std::fabs(turn) < 70 ? 1.f : 0.2f);
      const float distance = flat(zebra->transform().position(), player->position());
      if (inReach(zebra) && player->attack_button->Ready()) {
        press("Attack");
      } else if (distance > 6 && std::fabs(turn) < 20 && player->dash_button->Ready()) {
        press("Dash");
      } else {
        sim->step(1);
      }
    }
    ASSERT_TRUE(zebra->Dead()) << "the zebra is bitten to death";
  }
  stick(0, 0);
  ASSERT_EQ(StaticData::PlayerLevel, 5) << "level 5 by the kill rewards";

  // Tame the first wild crocodile: into reach, the button shows, its key presses it.
  Ally* wild = sim->component<Ally>("Allies/Crocodile (1)");
  ASSERT_NE(wild, nullptr);
  ASSERT_FALSE(wild->ally);
  for (int frame = 0; frame < 50 * 60 && !inReach(wild); ++frame) {
    const float turn = bearing(wild->transform().position());
    stick(std::fabs(turn) > 6 ? (turn > 0 ? 1.f : -1.f) : 0.f, std::fabs(turn) < 70 ? 1.f : 0.2f);
    sim->step(1);
  }
  stick(0, 0);
  sim->step(2);
  ASSERT_TRUE(inReach(wild)) << "the crocodile walked up to it";
  ASSERT_TRUE(sim->find("HUD/Actions/Ally")->activeInHierarchy()) << "the companion button shows";
  press("Ally");
  ASSERT_TRUE(wild->ally) << "the button tamed it";
  EXPECT_FALSE(sim->find("HUD/Actions/Ally")->activeInHierarchy());
  EXPECT_EQ(eng::prefs().getString("TamedAllies"), "0");
  EXPECT_EQ(eng::prefs().getInt("AllyCount"), 1);

  // Quit and start again.
  Start();
  Ally* back = sim->component<Ally>("Allies/Crocodile (1)");
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->ally) << "the companion is back";
  EXPECT_FALSE(sim->component<Ally>("Allies/Crocodile (2)")->ally);
  const eng::Transform& pt = player->transform();
  const vec3 behind = back->transform().position() - pt.position();
  EXPECT_LT(glm::dot(behind, pt.forward()), -20.f) << "in the row behind the player";
  sim->stepSeconds(0.5);
  const float range = std::sqrt(back->follow_range_sqr);

  // Twenty seconds of walking, with a bend: it closes up and then never falls behind its range.
  float worst = 0, lowest = 1e9f;
  const float ground = back->transform().position().y;
  for (int frame = 0; frame < 50 * 20; ++frame) {
    const float t = float(frame) / 50;
    stick(t > 8 && t < 10 ? 0.95f : 0, 1);
    sim->step(1);
    const float d = flat(back->transform().position(), player->position());
    if (t > 6) worst = std::max(worst, d);
    lowest = std::min(lowest, back->transform().position().y - (ground - 50));
  }
  EXPECT_LT(worst, range) << "it kept up within its follow range";
  EXPECT_GT(lowest, 0.f) << "it never fell through the ground";
  stick(0, 0);
  sim->stepSeconds(4);
  EXPECT_LT(flat(back->transform().position(), back->SlotPosition()), 2.5f) << "it stands in its place behind the player";
}

}  // namespace
