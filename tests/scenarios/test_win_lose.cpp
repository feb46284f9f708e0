// The real play scene's win and lose screens, headless at a fixed step and seed: a won mission
// stops game time and counts its reward up on frame time, and the screen's buttons change
// scenes; the lose screen's hint names what ended the crocodile's life; the menu's reset asks first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Simulation.h"
#include "engine/core/Time.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiClick.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/missions/TaskController.h"
#include "game/player/PlayerController.h"
#include "game/ui/LooseScrin.h"
#include "game/ui/WinScreen.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/NPCBehaviour.h"
#include "tests/support/Progress.h"
#include "tests/support/TestKinds.h"

namespace {

constexpr float kDt = 0.02f;
constexpr const char* kWin = "HUD/WinScreen";
constexpr const char* kAmount = "HUD/WinScreen/Panel/Gold/Amount";

class Screens : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticData::ResetRunState();
    eng::SimulationOptions o;
    o.content = TIDEMAW_CONTENT_DIR;
    o.seed = 1;
    o.dt = kDt;
    sim = std::make_unique<eng::Simulation>(o);
    load();
  }
  void TearDown() override {
    sim.reset();
    eng::Time::setTimeScale(1);
    StaticData::ResetRunState();
  }
  void load() {
    std::string error;
    test::completeTutorial();  // straight into the game
    ASSERT_TRUE(sim->load(MainConroller::kPlayScene, &error)) << error;
    sim->step(2);
  }
  std::string amount() const { return sim->component<eng::Text>(kAmount)->text; }
  MainConroller* controller() const { return MainConroller::Instance.get(); }

  test::LogCapture logs;
  std::unique_ptr<eng::Simulation> sim;
};

// What the count shows on each frame once the animation's event has started it.
std::vector<int> expectedCount(int reward, float seconds, int frames) {
  std::vector<int> out;
  float t = 0;
  for (int f = 0; f < frames; ++f) {
    out.push_back(t < seconds ? int(t / seconds * float(reward)) : reward);
    if (t < seconds) t += kDt;
  }
  return out;
}

TEST_F(Screens, TheRewardCountsUpOnFrameTimeWhileGameTimeStands) {
  struct Case {
    const char* what;
    int reward;
    float seconds;
  };
  const Case cases[] = {
      {"a reward over the scene's count time", 40, 1.2f},
      {"a reward of 0 shows 0 throughout", 0, 1},
      {"no count time shows the reward at once", 75, 0},
      {"a big reward ends exactly on it", 2500, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* win = sim->component<WinScreen>(kWin);
    ASSERT_NE(win, nullptr);
    win->money_anim_time = c.seconds;
    sim->component<eng::Text>(kAmount)->SetText("999");  // what an earlier win left
    const double gameTime = eng::Time::time();
    win->Show(c.reward);
    EXPECT_EQ(eng::Time::timeScale(), 0.f);
    EXPECT_TRUE(sim->find(kWin)->activeInHierarchy());
    EXPECT_EQ(win->reward, c.reward);
    EXPECT_EQ(amount(), "0") << "no figure of an earlier win while the screen comes in";

    // The count starts only when the animation's event calls AE_ShowMoney: until then 0.
    std::vector<int> shown;
    for (int f = 0; f < 150; ++f) {
      sim->step(1);
      shown.push_back(std::stoi(amount()));
    }
    EXPECT_EQ(eng::Time::time(), gameTime) << "game time stood still";
    EXPECT_EQ(shown.back(), c.reward);
    // The animation leads in for 0.45 s; the count follows on the next frames.
    const int lead = 22;
    for (int f = 0; f < lead; ++f) EXPECT_EQ(shown[f], 0) << "frame " << f;
    // The event's frame shows the count's first figure.
    const std::vector<int> want = expectedCount(c.reward, c.seconds, 150 - lead);
    const std::vector<int> got(shown.begin() + lead, shown.end());
    EXPECT_EQ(got, want);
    ASSERT_TRUE(sim->load(MainConroller::kPlayScene));  // a fresh screen for the next case
    sim->step(2);
  }
}

TEST_F(Screens, WinningPausesUnlocksAndTheButtonsChangeScenes) {
  struct Case {
    const char* button;
    const char* wantScene;
    int wantMission;
  };
  const Case cases[] = {
      {"HUD/WinScreen/Panel/Next", MainConroller::kPlayScene, 2},
      {"HUD/WinScreen/Panel/Restart", MainConroller::kPlayScene, 1},
      {"HUD/WinScreen/Panel/Menu", MainConroller::kMenuScene, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    StaticData::MissionLevel = 1;
    StaticData::HigestLevel = 1;
    const int gold = StaticData::GoldCurrent;
    controller()->WinMission(40);
    EXPECT_EQ(StaticData::HigestLevel, 2);
    EXPECT_EQ(StaticData::GoldCurrent, gold + 40);
    EXPECT_EQ(eng::Time::timeScale(), 0.f);
    // A press still meant for the game as the screen comes in is not taken.
    sim->step(10);
    eng::ui::click(*sim, c.button);
    sim->step(1);
    EXPECT_TRUE(sim->find(kWin)->activeInHierarchy()) << "the buttons wait for the entrance";
    sim->stepSeconds(2);  // real seconds: frames go on while paused
    EXPECT_EQ(amount(), "40");
    EXPECT_TRUE(sim->find(kWin)->activeInHierarchy());
    eng::ui::click(*sim, c.button);  // the tap's frame ends with the scene change: told by the scene
    sim->step(1);
    EXPECT_EQ(sim->scene().name(), c.wantScene);
    EXPECT_EQ(StaticData::MissionLevel, c.wantMission);
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
    if (std::string(c.wantScene) != MainConroller::kPlayScene) load();
    EXPECT_FALSE(sim->find(kWin)->activeSelf()) << "a fresh scene starts without the screen";
  }
}

// From the mission controller's OnComplete on, as a won mission runs: the reward of the
// running mission is counted up and paid, and the next scene starts the mission it should.
TEST_F(Screens, AWonMissionShowsItsRewardAndTheNextSceneRunsTheRightMission) {
  struct Case {
    const char* what;
    int mission, highest;
    const char* button;
    int wantHighest, wantMission;
  };
  const Case cases[] = {
      {"mission 1 from a fresh save, then Next", 1, 1, "HUD/WinScreen/Panel/Next", 2, 2},
      {"the last mission, then Restart: free play", 15, 15, "HUD/WinScreen/Panel/Restart", 15, 0},
      {"the last mission, then Next: mission 1 again", 15, 15, "HUD/WinScreen/Panel/Next", 15, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StaticData::MissionLevel = c.mission;
    StaticData::HigestLevel = c.highest;
    load();
    TaskController* tasks = controller()->task_controller.get();
    ASSERT_NE(tasks, nullptr);
    ASSERT_NE(tasks->Current_task(), nullptr);
    const int reward = tasks->Current_task()->reward;
    EXPECT_GT(reward, 0) << "every mission pays";
    const int gold = StaticData::GoldCurrent;
    tasks->CompleteMission();
    EXPECT_EQ(eng::Time::timeScale(), 0.f);
    EXPECT_EQ(StaticData::HigestLevel, c.wantHighest);
    EXPECT_EQ(StaticData::GoldCurrent, gold + reward);
    sim->stepSeconds(2);
    EXPECT_EQ(amount(), std::to_string(reward)) << "counted up to the mission's reward";
    eng::ui::click(*sim, c.button);
    sim->step(1);
    EXPECT_EQ(StaticData::MissionLevel, c.wantMission);
    ASSERT_NE(controller(), nullptr);
    ASSERT_NE(controller()->task_controller->Current_task(), nullptr);
    EXPECT_EQ(controller()->task_controller->Current_task()->shortDescription,
              controller()->task_controller->tasks.at(std::size_t(c.wantMission)).shortDescription);
    EXPECT_FALSE(sim->find(kWin)->activeSelf());
  }
}

TEST_F(Screens, TheLoseHintNamesTheCauseOfDeath) {
  struct Case {
    const char* what;
    bool hungry, thirsty, byAnimal;
    std::string want;
  };
  const LooseScrin defaults;
  const Case cases[] = {
      {"a bite while fed and watered", false, false, true, "Killed by "},
      {"the last bite of a starving crocodile", true, false, true, defaults.hunger_hint},
      {"the last bite of a thirsty crocodile", false, true, true, defaults.thirst_hint},
      {"both needs empty", true, true, true, defaults.needs_hint},
      {"a blow from nowhere", false, false, false, "Killed by a wild animal."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* spawner = sim->component<BotController>("Spawner");
    ASSERT_NE(spawner, nullptr);
    sim->stepSeconds(1);
    ASSERT_FALSE(spawner->GetSpawnedObjects().empty()) << "the spawner put out animals";
    NPCBehaviour* animal = spawner->GetSpawnedObjects().front();
    PlayerController* player = PlayerController::Instance();
    PlayerStats& stats = player->Stats();
    if (c.hungry) stats.SetCurrentValue(StatType::hunger, 0);
    if (c.thirsty) stats.SetCurrentValue(StatType::water, 0);
    stats.SetCurrentValue(StatType::health, 1);
    if (c.byAnimal) animal->Attack();
    else player->TakeDamege(5, nullptr);
    EXPECT_TRUE(sim->find("HUD/LoseScreen")->activeInHierarchy());
    const std::string hint = sim->component<eng::Text>("HUD/LoseScreen/Hint")->text;
    std::string want = c.want;
    if (want == "Killed by ") want += LooseScrin::AnimalName(animal->gameObject()->name()) + ".";
    EXPECT_EQ(hint.rfind(want, 0), 0u) << hint;
    eng::ui::click(*sim, "HUD/LoseScreen/Restart");
    sim->step(1);
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
    EXPECT_FALSE(sim->find("HUD/LoseScreen")->activeSelf());
  }
}

TEST(LoseScreenText, AnimalNamesTakeTheirArticle) {
  EXPECT_EQ(LooseScrin::AnimalName("Lion (2)"), "a lion");
  EXPECT_EQ(LooseScrin::AnimalName("Elephant"), "an elephant");
  EXPECT_EQ(LooseScrin::AnimalName("Hippo (1)"), "a hippo");
  EXPECT_EQ(LooseScrin::AnimalName(" (3)"), "a wild animal");
}

}  // namespace

namespace {

// The menu's Reset progress: nothing is lost until the question is answered with Erase, and
// then the menu comes again with only the first mission open.
TEST(MenuScreens, ResetProgressAsksFirstThenForgetsEverything) {
  StaticData::ResetRunState();
  test::LogCapture logs;
  eng::SimulationOptions o;
  o.content = TIDEMAW_CONTENT_DIR;
  o.dt = kDt;
  eng::Simulation sim(o);
  ASSERT_TRUE(sim.load(MainConroller::kMenuScene));
  StaticData::HigestLevel = 6;
  StaticData::Save();
  sim.step(2);
  eng::ui::click(sim, "Canvas/Buttons/Play");
  eng::ui::click(sim, "Canvas/Levels/Panel/Reset");
  sim.step(1);
  ASSERT_TRUE(sim.find("Canvas/Levels/Panel/Confirm/Panel")->activeInHierarchy());
  EXPECT_EQ(eng::ui::click(sim, "Canvas/Levels/Panel/Grid/Level 2"), nullptr) << "the question covers the menu";
  eng::ui::click(sim, "Canvas/Levels/Panel/Confirm/Panel/Box/Keep");
  sim.step(1);
  EXPECT_FALSE(sim.find("Canvas/Levels/Panel/Confirm/Panel")->activeInHierarchy());
  EXPECT_EQ(eng::prefs().getInt("HigestLevel", 0), 6) << "Keep keeps";

  eng::ui::click(sim, "Canvas/Levels/Panel/Reset");
  eng::ui::click(sim, "Canvas/Levels/Panel/Confirm/Panel/Box/Erase");
  sim.step(2);
  EXPECT_TRUE(eng::prefs().toJson().empty());
  EXPECT_EQ(StaticData::HigestLevel, 1);
  EXPECT_FALSE(sim.find("Canvas/Levels/Panel")->activeInHierarchy()) << "the menu came again";
  eng::ui::click(sim, "Canvas/Buttons/Play");
  EXPECT_FALSE(sim.component<eng::Button>("Canvas/Levels/Panel/Grid/Level 2")->interactable);
  EXPECT_TRUE(sim.component<eng::Button>("Canvas/Levels/Panel/Grid/Level 1")->interactable);
  StaticData::ResetRunState();
}

}  // namespace
