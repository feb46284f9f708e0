// The mission bot plays the real play scene from a fresh save, headless at a fixed step and
// seed, through the normal input path: mission 1 pays, unlocks 2 and leads on to it; the whole
// chain 1 to 15 is won, each mission within its limit, and free play follows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Simulation.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/missions/TaskController.h"
#include "tests/bot/MissionBot.h"
#include "tests/support/TestKinds.h"

namespace {

// The most game time a mission may take: a timed one its timer and a little, the others what
// a player would call a fair while.
constexpr double kLimit[16] = {0, 90, 180, 90, 180, 70, 240, 240, 180, 180, 120, 240, 100, 240, 240, 180};
constexpr const char* kAmount = "HUD/WinScreen/Panel/Gold/Amount";

class Campaign : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticData::ResetRunState();
    eng::SimulationOptions o;
    o.content = TIDEMAW_CONTENT_DIR;
    o.seed = 1;  // TIDEMAW_BOT_SEED tries the bot on another savanna
    if (const char* v = std::getenv("TIDEMAW_BOT_SEED")) o.seed = std::strtoull(v, nullptr, 10);
    o.dt = 0.02f;
    sim = std::make_unique<eng::Simulation>(o);
    bot = std::make_unique<bot::MissionBot>(*sim);
    std::string error;
    ASSERT_TRUE(sim->load(MainConroller::kPlayScene, &error)) << error;
    sim->step(2);
    bot->SkipTutorial();  // a fresh save starts with it
  }
  void TearDown() override {
    bot.reset();
    sim.reset();
    eng::Time::setTimeScale(1);
    StaticData::ResetRunState();
  }
  TaskController* missions() const {
    MainConroller* m = MainConroller::Instance.get();
    return m ? m->task_controller.get() : nullptr;
  }
  // Wins the running mission, with restarts after a death, within its limit.
  void Win(int level) {
    ASSERT_EQ(StaticData::MissionLevel, level);
    ASSERT_TRUE(missions() && missions()->Current_task());
    bot->BuyHealth(5);
    double left = kLimit[level];
    for (;;) {
      const double start = eng::Time::time();
      const auto outcome = bot->Play(left);
      left -= eng::Time::time() - start;
      if (outcome == bot::MissionBot::Outcome::Won) break;
      ASSERT_NE(outcome, bot::MissionBot::Outcome::OutOfTime)
          << "mission " << level << " not won within " << kLimit[level] << " s\n" << bot->Trace();
      ASSERT_TRUE(bot->Tap("HUD/LoseScreen/Restart")) << "mission " << level;
      sim->step(3);
    }
    // The win screen counts the reward up on frame time while the game stands.
    EXPECT_EQ(eng::Time::timeScale(), 0.f);
    const std::string reward = std::to_string(missions()->Current_task()->reward);
    for (int i = 0; i < 300 && sim->component<eng::Text>(kAmount)->text != reward; ++i) sim->step(1);
    EXPECT_EQ(sim->component<eng::Text>(kAmount)->text, reward) << "mission " << level;
  }
  // From the third mission won on, the rate dialog asks now and then: the bot says Later.
  void AnswerRating() {
    if (eng::GameObject* rate = sim->find("RateUs/Window"); rate && rate->activeInHierarchy()) {
      ASSERT_TRUE(bot->Tap("RateUs/Window/Box/Later"));
      ++rateAsked;
    }
  }
  void Next() {
    AnswerRating();
    ASSERT_TRUE(bot->Tap("HUD/WinScreen/Panel/Next"));
    sim->step(3);
  }

  int rateAsked = 0;
  test::LogCapture logs;
  std::unique_ptr<eng::Simulation> sim;
  std::unique_ptr<bot::MissionBot> bot;
};

TEST_F(Campaign, WinningMissionOneUnlocksTwoPaysAndNextLoadsMissionTwo) {
  const int gold = StaticData::GoldCurrent;
  Win(1);
  EXPECT_EQ(StaticData::HigestLevel, 2);
  EXPECT_GE(StaticData::GoldCurrent, gold + 40);
  Next();
  EXPECT_EQ(StaticData::MissionLevel, 2);
  ASSERT_TRUE(missions() && missions()->Current_task());
  EXPECT_EQ(missions()->Current_task()->shortDescription, "Hunt 2 zebras");
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
}

TEST_F(Campaign, TheBotWinsTheWholeChainFromAFreshSaveAndFreePlayFollows) {
  // TIDEMAW_BOT_FROM=N starts the chain at mission N (with the missions before it unlocked) to
  // look at one mission on its own.
  int from = 1;
  if (const char* v = std::getenv("TIDEMAW_BOT_FROM")) from = std::atoi(v);
  if (from > 1) {
    StaticData::MissionLevel = from;
    StaticData::HigestLevel = from;
    MainConroller::Instance->Restart();
    sim->step(3);
  }
  for (int level = from; level <= 15; ++level) {
    SCOPED_TRACE(level);
    Win(level);
    if (HasFatalFailure()) return;
    EXPECT_EQ(StaticData::HigestLevel, level < 15 ? level + 1 : 15);
    if (level < 15) Next();
  }
  EXPECT_EQ(StaticData::MissionLevel, 0) << "after the last mission";
  AnswerRating();
  if (from == 1) EXPECT_EQ(rateAsked, 5) << "after wins 3, 6, 9, 12 and 15";
  ASSERT_TRUE(bot->Tap("HUD/WinScreen/Panel/Restart"));
  sim->step(3);
  ASSERT_TRUE(missions() && missions()->Current_task());
  EXPECT_EQ(missions()->Current_task()->shortDescription, "Free play");
  sim->stepSeconds(30);
  EXPECT_FALSE(missions()->Won()) << "free play is never won";
}

}  // namespace
