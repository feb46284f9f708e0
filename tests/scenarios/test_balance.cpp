// The animals' strength against the crocodile's, fought out in the real play scene: a
// crocodile that stands and bites at every ready cooldown against one animal that comes at
// it. The table is the balance curve players feel; docs/content.md shows the same numbers.
// TIDEMAW_BALANCE_TABLE=1 prints every duel (kind, health level, winner, health left, time).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Simulation.h"
#include "engine/platform/InputScript.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/player/CD_Button.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/MonoPull.h"
#include "game/wildlife/NPCBehaviour.h"
#include "tests/support/Progress.h"
#include "tests/support/TestKinds.h"

namespace {

struct Outcome {
  bool crocodileWon = false;
  bool decided = false;
  float healthLeft = 0;  // fraction of the crocodile's maximum
  float seconds = 0;
};

class Duel {
 public:
  explicit Duel(int healthLevel) {
    StaticData::ResetRunState();
    eng::SimulationOptions o;
    o.content = TIDEMAW_CONTENT_DIR;
    o.seed = 3;
    o.dt = 0.02f;
    sim = std::make_unique<eng::Simulation>(o);
    std::string error;
    test::completeTutorial();  // straight into the game
    loaded = sim->load(MainConroller::kPlayScene, &error);
    EXPECT_TRUE(loaded) << error;
    if (!loaded) return;
    player = sim->component<PlayerController>("Player");
    BotController::Instance->max_objects = 0;  // the duel alone
    StaticData::StatLevels[StatType::health] = healthLevel;
    player->StatIncreased(StatType::health);
    sim->stepSeconds(0.5);
  }
  ~Duel() {
    sim.reset();
    StaticData::ResetRunState();
  }

  Outcome Fight(const std::string& kind) {
    Outcome r;
    if (!loaded) return r;
    eng::GameObject* go = MonoPull::Instance->Pop(kind);
    if (!go) {
      ADD_FAILURE() << "no " << kind << " in the pool";
      return r;
    }
    auto* npc = go->getComponent<NPCBehaviour>();
    const eng::vec3 at = player->position() + player->transform().forward() * 9.f;
    go->transform().setPosition(at + eng::vec3(0, 1, 0));
    go->transform().setRotation(glm::angleAxis(float(M_PI), eng::vec3(0, 1, 0)) * player->transform().rotation());
    npc->Init();
    npc->ToBattleState();  // provoked: the peaceful kinds fight back once bitten
    const int max = player->Stats().GetMaxValue(StatType::health);
    const float start = eng::Time::time();
    for (int frame = 0; frame < 50 * 90; ++frame) {
      if (npc->Dead() || player->Dead()) break;
      if (player->attack_button->Ready() && InReach(npc)) Press("Attack");
      else sim->step(1);
    }
    r.decided = npc->Dead() || player->Dead();
    r.crocodileWon = npc->Dead() && !player->Dead();
    r.healthLeft = float(player->Stats().GetCurrentValue(StatType::health)) / float(max);
    r.seconds = eng::Time::time() - start;
    return r;
  }

 private:
  bool InReach(const NPCBehaviour* npc) const {
    for (const auto& x : player->linked_ojects) {
      if (x.component() == npc) return true;
    }
    return false;
  }
  void Press(const std::string& button) {
    const int64_t next = eng::Time::frameCount();
    const std::string text = R"({"events": [{"frame": )" + std::to_string(next) + R"(, "button": ")" + button +
                             R"(", "down": true}, {"frame": )" + std::to_string(next + 1) + R"(, "button": ")" + button +
                             R"(", "down": false}]})";
    auto parsed = eng::InputScript::parse(text, "press");
    ASSERT_TRUE(parsed) << parsed.error;
    sim->engine().setInputScript(std::move(parsed.script));
    sim->step(2);
  }

  test::LogCapture logs;
  std::unique_ptr<eng::Simulation> sim;
  PlayerController* player = nullptr;
  bool loaded = false;
};

struct Case {
  const char* kind;
  int healthLevel;
  bool crocodileWins;
  float minLeft, maxLeft;  // the crocodile's health left when it wins
};

// Lions, rhinos and hippos beat a new crocodile and fall to an upgraded one; the small kinds
// are prey from the start.
const Case kCurve[] = {
    {"Boar", 1, true, 0.6f, 0.95f},        {"Wolf", 1, true, 0.6f, 0.95f},
    {"Lion", 1, false, 0, 0},              {"Lion", 3, true, 0.03f, 0.4f},
    {"Rhinoceros", 1, false, 0, 0},        {"Rhinoceros", 5, true, 0.05f, 0.4f},
    {"Hippo", 1, false, 0, 0},             {"Hippo", 5, true, 0.05f, 0.4f},
    {"Elephant", 7, false, 0, 0},          {"Elephant", 10, true, 0.02f, 0.3f},
};

TEST(Balance, TheDangerousKindsBeatANewCrocodileAndFallToAnUpgradedOne) {
  const bool print = std::getenv("TIDEMAW_BALANCE_TABLE") != nullptr;
  for (const Case& c : kCurve) {
    Duel duel(c.healthLevel);
    const Outcome r = duel.Fight(c.kind);
    if (print) {
      std::printf("%-11s health level %2d: %s, %3.0f%% left, %.1f s\n", c.kind, c.healthLevel,
                  !r.decided ? "undecided" : r.crocodileWon ? "crocodile wins" : "animal wins", r.healthLeft * 100, r.seconds);
    }
    SCOPED_TRACE(std::string(c.kind) + " against health level " + std::to_string(c.healthLevel));
    EXPECT_TRUE(r.decided) << "the fight ends within 90 s";
    EXPECT_EQ(r.crocodileWon, c.crocodileWins);
    if (c.crocodileWins) {
      EXPECT_GE(r.healthLeft, c.minLeft);
      EXPECT_LE(r.healthLeft, c.maxLeft);
    }
  }
}

}  // namespace
