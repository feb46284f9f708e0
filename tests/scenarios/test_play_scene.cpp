// The real play scene, headless at a fixed step and seed, played by script: the crocodile
// walks and tires, stands and recovers; it hunts a zebra down, is paid for the kill and eats
// the corpse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Simulation.h"
#include "engine/platform/InputScript.h"
#include "engine/ui/UiClick.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/player/CD_Button.h"
#include "game/player/PlayerController.h"
#include "game/ui/InGamePopup.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/NPCBehaviour.h"
#include "tests/support/Progress.h"
#include "tests/support/TestKinds.h"

namespace {

using eng::vec3;

// Set to a file name, the hunt keeps its input there as a script, and prints its frames of
// note: replayed with the same seed and step (tidemaw --screenshot ... --input FILE) it draws
// the fight picture of docs/screenshots.
constexpr const char* kKeepScript = "TIDEMAW_HUNT_SCRIPT";

class PlayScene : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticData::ResetRunState();
    eng::SimulationOptions o;
    o.content = TIDEMAW_CONTENT_DIR;
    o.seed = 1;
    o.dt = 0.02f;
    sim = std::make_unique<eng::Simulation>(o);
    if (std::getenv(kKeepScript)) sim->engine().input().startRecording();
    std::string error;
    test::completeTutorial();  // straight into the game
    ASSERT_TRUE(sim->load(MainConroller::kPlayScene, &error)) << error;
    player = sim->component<PlayerController>("Player");
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(PlayerController::Instance(), player);
    sim->stepSeconds(0.5);  // settle on the ground
  }
  void TearDown() override {
    sim.reset();
    StaticData::ResetRunState();
  }

  int stat(StatType t) const { return player->Stats().GetCurrentValue(t); }
  void stick(float h, float v) {
    sim->engine().input().setAxis("Horizontal", "test", h);
    sim->engine().input().setAxis("Vertical", "test", v);
  }
  // Down in the next frame, up in the one after: as a key or pad button would.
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
  // A component's field as the state dump writes it.
  eng::Json dumped(const std::string& path, const std::string& kind, const std::string& field) {
    const eng::Json state = sim->dump();
    for (const auto& o : state["objects"]) {
      if (o["path"] != path) continue;
      for (const auto& c : o["components"]) {
        if (c["type"] == kind) return c["fields"][field];
      }
    }
    return nullptr;
  }
  // Degrees to turn right to face a point (negative: left).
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
  static float flat(vec3 a, vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

  test::LogCapture logs;
  std::unique_ptr<eng::Simulation> sim;
  PlayerController* player = nullptr;
};

TEST_F(PlayScene, WalkingTenSecondsTiresTheCrocodileAndStandingRefillsIt) {
  ASSERT_EQ(stat(StatType::energy), 100);
  const vec3 start = player->position();
  stick(0, 1);
  sim->stepSeconds(10);
  const int tired = stat(StatType::energy);
  // A point a second at full stick (a little under: a point waits for more than a second).
  EXPECT_GE(100 - tired, 9);
  EXPECT_LE(100 - tired, 10);
  EXPECT_GT(flat(player->position(), start), 45.f) << "6 m/s for ten seconds, less bumps and banks";
  EXPECT_FALSE(player->step_snd->mute) << "footsteps while it walks";
  EXPECT_NEAR(dumped("HUD/Stats/Energy", "Indicator", "value").get<float>(), tired / 100.f, 1e-4f)
      << "the dump shows the drained energy on its bar";

  stick(0, 0);
  sim->stepSeconds(2);
  EXPECT_EQ(stat(StatType::energy), 100) << "standing refills about eight points a second";
  EXPECT_TRUE(player->step_snd->mute);
  EXPECT_FLOAT_EQ(dumped("HUD/Stats/Energy", "Indicator", "value").get<float>(), 1.f);
}

TEST_F(PlayScene, TheCrocodileHuntsAZebraIsPaidAndEatsIt) {
  auto* spawner = BotController::Instance.get();
  ASSERT_NE(spawner, nullptr);
  // The savanna fills up within a few seconds; the hunt is for the first zebra out.
  NPCBehaviour* zebra = nullptr;
  for (int i = 0; i < 500 && !zebra; ++i) {
    sim->step(1);
    for (NPCBehaviour* npc : spawner->GetSpawnedObjects()) {
      if (npc->npc_type == NPCType::Zebra && !npc->Dead()) zebra = npc;
    }
  }
  ASSERT_NE(zebra, nullptr) << "a zebra is spawned";
  const int goldBefore = StaticData::GoldCurrent;
  int bites = 0;

  // Turn towards it, run at it, dash when it gets away, bite when it is in reach.
  for (int frame = 0; frame < 60 * 50 && !zebra->Dead(); ++frame) {
    ASSERT_FALSE(player->Dead()) << "the crocodile was killed while hunting";
    const float turn = bearing(zebra->transform().position());
    stick(std::fabs(turn) > 6 ? (turn > 0 ? 1.f : -1.f) : 0.f, std::fabs(turn) < 70 ? 1.f : 0.2f);
    const float distance = flat(zebra->transform().position(), player->position());
    if (inReach(zebra) && player->attack_button->Ready()) {
      if (std::getenv(kKeepScript)) std::printf("bite at frame %lld\n", static_cast<long long>(eng::Time::frameCount()));
      press("Attack");
      ++bites;
    } else if (distance > 6 && std::fabs(turn) < 20 && player->dash_button->Ready()) {
      press("Dash");
    } else {
      sim->step(1);
    }
  }
  ASSERT_TRUE(zebra->Dead()) << "the zebra is bitten to death within 50 seconds; bites: " << bites;
  EXPECT_GE(bites, 3) << "three bites of 10 for a zebra of 30";

  // Paid at once: the reward in gold and a yellow "+15" rising over the player.
  EXPECT_EQ(StaticData::GoldCurrent, goldBefore + zebra->reward);
  EXPECT_EQ(dumped("HUD/Gold/Label", "Text", "text"), std::to_string(StaticData::GoldCurrent));
  bool popup = false;
  for (auto* p : sim->scene().findComponents<InGamePopup>()) {
    popup |= p->text && p->text->text == "+" + std::to_string(zebra->reward);
  }
  EXPECT_TRUE(popup) << "a \"+" << zebra->reward << "\" popup is up";

  // The corpse is food now: the eat button shows, and the "Eat" button eats it.
  stick(0, 0);
  sim->step(1);
  EXPECT_EQ(zebra->interractale_type(), InterractableType::Food);
  EXPECT_TRUE(sim->find("HUD/Actions/Eat")->activeSelf()) << "the eat button shows for the corpse in reach";
  const int hungerBefore = stat(StatType::hunger);
  ASSERT_LT(hungerBefore, 100) << "hunting made it hungry";
  // Anything that came into reach before the corpse is eaten first.
  for (int i = 0; i < 4 && zebra->gameObject()->activeSelf(); ++i) press("Eat");
  EXPECT_FALSE(zebra->gameObject()->activeSelf()) << "the eaten corpse goes back to the pool";
  EXPECT_GT(stat(StatType::hunger), hungerBefore) << "the meal fills it up";

  if (const char* file = std::getenv(kKeepScript)) {
    auto recording = sim->engine().input().stopRecording();
    ASSERT_TRUE(recording && recording->save(file));
  }
}

TEST_F(PlayScene, ThePauseKeyStopsTheGameUnderItsPanelAndResumeGoesOn) {
  eng::GameObject* panel = sim->find("HUD/PauseScreen/Panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->activeInHierarchy());
  press("Pause");
  sim->step(1);
  EXPECT_EQ(eng::Time::timeScale(), 0.f);
  EXPECT_TRUE(panel->activeInHierarchy()) << "the panel shows though game time stands still";
  const int hunger = stat(StatType::hunger);
  sim->stepSeconds(5);
  EXPECT_EQ(stat(StatType::hunger), hunger) << "needs wait while paused";

  ASSERT_NE(eng::ui::click(*sim, "HUD/PauseScreen/Panel/Page/Resume"), nullptr);
  sim->step(1);
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
  EXPECT_FALSE(panel->activeInHierarchy());
}

TEST_F(PlayScene, DeathShowsTheLoseScreenAndRestartBeginsAFreshCrocodile) {
  player->TakeDamege(1000, nullptr);
  sim->step(1);
  eng::GameObject* lose = sim->find("HUD/LoseScreen");
  ASSERT_NE(lose, nullptr);
  EXPECT_TRUE(lose->activeInHierarchy());
  EXPECT_EQ(eng::Time::timeScale(), 0.f);
  eng::ui::click(*sim, "HUD/LoseScreen/Restart");  // the scene changes at the end of the tap
  sim->step(2);
  player = sim->component<PlayerController>("Player");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(PlayerController::Instance(), player);
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
  EXPECT_EQ(stat(StatType::health), 100);
  EXPECT_FALSE(sim->find("HUD/LoseScreen")->activeSelf());

  player->TakeDamege(1000, nullptr);
  sim->step(1);
  eng::ui::click(*sim, "HUD/LoseScreen/Menu");
  sim->step(2);
  EXPECT_EQ(sim->scene().name(), MainConroller::kMenuScene);
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
}

TEST_F(PlayScene, ThePauseKeyAgainResumes) {
  eng::GameObject* panel = sim->find("HUD/PauseScreen/Panel");
  ASSERT_NE(panel, nullptr);
  press("Pause");
  sim->step(1);
  ASSERT_TRUE(panel->activeInHierarchy());
  press("Pause");  // the panel covers the pause button; its Resume takes the key
  sim->step(1);
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
  EXPECT_FALSE(panel->activeInHierarchy());
}

TEST_F(PlayScene, ThePauseKeyDoesNothingUnderTheLoseScreen) {
  player->TakeDamege(1000, nullptr);
  sim->step(1);
  ASSERT_TRUE(sim->find("HUD/LoseScreen")->activeInHierarchy());
  press("Pause");
  sim->step(1);
  EXPECT_FALSE(sim->find("HUD/PauseScreen/Panel")->activeInHierarchy()) << "the lose screen covers the pause button";
  EXPECT_EQ(eng::Time::timeScale(), 0.f);
}

}  // namespace
