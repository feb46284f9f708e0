// Quest objects, the mission timer, held animals, the zebra group and the second zone, each in
// its mission level under the play scene's controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/core/MainConroller.h"
#include "game/missions/DestroyIfLevelDoesntMatch.h"
#include "game/missions/TaskAuxScript.h"
#include "game/missions/Timer.h"
#include "game/missions/ZebraArrow.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/ConfineBot.h"
#include "tests/game/missions/MissionFixture.h"

namespace {

// One mission level loaded as a scene, with its wins counted. The win listener captures this, so a
// Level has to stay where it was built.
struct Level {
  explicit Level(int level) : run(Load(level)) {
    EXPECT_TRUE(run.ok) << run.error;
    tc = run.get<TaskController>("TaskController");
    tc->OnComplete.add([this] { ++wins; });
  }
  ~Level() { StaticData::ResetRunState(); }
  // Runs from the member initializer, before the scene exists. MissionLevel must be set after the
  // reset and before the scene is built, since the objects in it choose by level whether they
  // stay.
  static f1::SceneRun Load(int level) {
    StaticData::ResetRunState();
    StaticData::MissionLevel = level;
    return f1::SceneRun(m1::kData, "m2_quests",
                       {{"../../wildlife/data/f2_animal.json", "animators/f2_animal.json"},
                        {std::string(TIDEMAW_CONTENT_DIR) + "/layers.json", "layers.json"}});
  }
  // Gives what is still to be done for each entry, in the mission's order. The numbers go down as
  // things are counted, so 0 means that entry is finished.
  std::vector<int> values() const {
    std::vector<int> v;
    for (const auto& e : tc->Current_task()->task_keys_values) v.push_back(e->value);
    return v;
  }
  f1::SceneRun run;
  TaskController* tc = nullptr;
  int wins = 0;
};

// The fixture steps 1/8 s, so eight steps are one second. Level 7 goes 2.5, 1.5, 0.5 and then
// shows 0 and not -0.5: the last second is cut short at zero.
TEST(MissionTimer, CountsDownOnceASecondAndWinsWhenZeroShows) {
  struct Case {
    int level;
    std::vector<std::string> shown;  // at the start, then after each second
  };
  for (const Case& c : {Case{6, {"3", "2", "1", "0"}}, Case{7, {"2.5", "1.5", "0.5", "0"}}}) {
    SCOPED_TRACE(c.level);
    Level l(c.level);
    const std::string text = "TimerText" + std::to_string(c.level);
    l.run.step();
    EXPECT_TRUE(l.run.find(text)->activeSelf());
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_EQ(l.run.get<eng::Text>(text)->text, c.shown[i]) << "after " << i << " s";
      // The win has to come with the last text and not before. With four texts, i = 0, 1 and 2
      // expect no win and i = 3 expects one.
      EXPECT_EQ(l.wins, i + 1 == c.shown.size() ? 1 : 0) << "after " << i << " s";
      l.run.step(8);  // one second
    }
    // Five more seconds past zero, to show that a finished timer does not win again.
    l.run.step(40);
    EXPECT_EQ(l.wins, 1);
    for (int other : {6, 7, 8}) {
      if (other != c.level) EXPECT_FALSE(l.run.find("TimerText" + std::to_string(other))->activeSelf()) << other;
    }
  }
}

TEST(MissionTimer, NoTimeAtAllWinsAtOnceAndAnotherLevelsTimerNeverDoes) {
  {
    // The inner block ends this scene before the next one loads, because both work on the same
    // static StaticData and loading resets it.
    Level instant(8);
    instant.run.step();
    EXPECT_EQ(instant.wins, 1);
  }
  Level other(1);
  // Ten seconds is well past the three that the timer of level 6 counts, so it would have won here
  // if it ran in level 1.
  other.run.step(8 * 10);
  EXPECT_EQ(other.wins, 0);
  EXPECT_FALSE(other.run.find("TimerText6")->activeSelf());
}

// After 9 steps the timer has gone from 3 to 2, and AddTime makes it 4. Three seconds later 1 is
// left and nothing is won; the two after that carry it past zero. Without the added time it would
// have won inside the first three.
TEST(MissionTimer, AddTimeLengthensTheCountdown) {
  Level l(6);
  l.run.step(9);
  l.run.get<Timer>("Timer6")->AddTime(2);
  l.run.step(8 * 3);
  EXPECT_EQ(l.wins, 0);
  l.run.step(8 * 2);
  EXPECT_EQ(l.wins, 1);
}

TEST(MissionTimer, FloatsShowInTheirShortestForm) {
  EXPECT_EQ(Timer::FloatText(60), "60");
  EXPECT_EQ(Timer::FloatText(2.5f), "2.5");
  EXPECT_EQ(Timer::FloatText(-0.5f), "-0.5");
  EXPECT_EQ(Timer::FloatText(-0.f), "0");
}

// A single blow sets off two ways to win: the kill brings the only entry from 1 to 0, and the held
// animal's death completes the mission too. Gold rises by 7 + 30 = 37; a second win would show as
// another 30.
TEST(HeldMissionAnimal, PointsTheArrowAndWinsOnceWhenItDiesAfterTheCountWon) {
  Level l(1);
  l.run.step();
  auto* target = l.run.get<ConfineBot>("Target");
  EXPECT_EQ(target->task.get(), l.tc);
  EXPECT_TRUE(l.run.find("Arrow")->activeSelf()) << "the held animal shows the arrow";
  const int gold = StaticData::GoldCurrent;
  target->bot->TakeDamage(1000);  // its death counts the kill first, then the held animal's win
  l.run.step(2);
  EXPECT_EQ(l.values(), std::vector<int>{0});
  EXPECT_EQ(l.wins, 1) << "the counted win and the held animal's death are one win";
  EXPECT_EQ(StaticData::GoldCurrent, gold + 7 + 30) << "the kill reward and the mission reward, each once";
  EXPECT_EQ(StaticData::HigestLevel, 2);
}

TEST(HeldMissionAnimal, OfAnotherLevelNeitherStaysNorShowsTheArrow) {
  Level l(3);
  l.run.step(2);
  EXPECT_EQ(l.run.sim->find("Target"), nullptr);
  EXPECT_FALSE(l.run.find("Arrow")->activeSelf());
}

TEST(QuestObjects, CountTheirMealAndDeathAndLeaveWhenEaten) {
  Level l(3);
  l.run.step();
  l.run.get<Food>("Meat")->Eated();
  // Twelve steps are 1.5 s, enough to get past the second that the popup takes.
  l.run.step(12);  // the meal is told after its popup second
  EXPECT_EQ(l.values(), (std::vector<int>{0, 1}));
  EXPECT_EQ(l.run.sim->find("Meat"), nullptr) << "an eaten quest object is gone";

  auto* zebra = l.run.get<NPCBehaviour>("Zebra");
  const int gold = StaticData::GoldCurrent;
  zebra->TakeDamage(1000);
  l.run.step();
  EXPECT_EQ(StaticData::GoldCurrent, gold + 9) << "a quest animal's death pays the kill reward";
  // The second entry still stands at 1 after the zebra's death. Only its Eated below brings it to
  // 0, and with both entries at 0 the mission is won.
  EXPECT_EQ(l.values(), (std::vector<int>{0, 1})) << "a death is no meal";
  zebra->Eated();
  l.run.step(12);
  EXPECT_EQ(l.values(), (std::vector<int>{0, 0}));
  EXPECT_EQ(l.wins, 1);
  EXPECT_EQ(l.run.sim->find("Zebra"), nullptr);
}

// The entry stays at 1 because the action does not fit, but the removal of the eaten object does
// not depend on the count.
TEST(QuestObjects, AQuestFoodOfAKillMissionCountsNothingButStillGoes) {
  Level l(1);
  l.run.step();
  l.run.get<Food>("Meat")->Eated();
  l.run.step(12);
  EXPECT_EQ(l.values(), std::vector<int>{1});
  EXPECT_EQ(l.run.sim->find("Meat"), nullptr);
}

TEST(QuestObjects, ObjectsOfAnotherLevelRemoveThemselves) {
  for (int level : {0, 1, 3}) {
    SCOPED_TRACE(level);
    Level l(level);
    l.run.step();
    EXPECT_EQ(l.run.sim->find("OnlyIn3/Child") != nullptr, level == 3);
  }
}

// Z1 at 30 is nearest at first. Once it is gone Z3 at 40 beats Z2 at 50, and its index is still 2:
// the numbers keep to the original list, with no closing up after a loss.
TEST(ZebraGroup, LeadsTheZoneToTheNearestEntryAndKeepsItsPlaceWhenAllAreGone) {
  Level l(5);
  l.run.step();
  Task* mission = l.tc->Current_task();
  auto* herd = l.run.get<ZebraArrow>("Herd");
  EXPECT_EQ(mission->point.get(), l.run.find("Z1")) << "distances 30, 50, 40: the first";
  EXPECT_EQ(herd->distancesToPlayer, (std::vector<float>{30, 50, 40}));
  eng::destroy(l.run.find("Z1"));
  l.run.step(2);
  EXPECT_EQ(mission->point.get(), l.run.find("Z3"));
  EXPECT_EQ(herd->numberOfClosestBot, 2);
  EXPECT_EQ(l.tc->transform().position(), eng::vec3(-40, 0, 0)) << "the zone moves with it";

  eng::destroy(l.run.find("Z2"));
  eng::destroy(l.run.find("Z3"));
  l.run.step();  // gone at the end of this frame
  // Pointing the mission at Marker once the herd is gone makes any later overwrite visible. The
  // index of -1 stands for no closest animal, and the place must then be left alone.
  mission->point = l.run.find("Marker");
  l.run.step(2);
  EXPECT_EQ(herd->numberOfClosestBot, -1);
  EXPECT_EQ(mission->point.get(), l.run.find("Marker")) << "no missing object becomes the mission's place";
  l.run.step(16);
  EXPECT_EQ(l.tc->transform().position(), eng::vec3(5, 0, 5)) << "the zone follows the place it kept";
}

TEST(SecondZone, WithoutARadiusCountsAsInsideAndHidesItsArrow) {
  Level l(0);
  l.run.step();
  auto* aux = l.run.get<TaskAuxScript>("Aux");
  // Switched on by hand first, so that finding it off afterwards proves SetMission hid it.
  l.run.find("Arrow")->setActive(true);
  aux->SetMission(0);
  EXPECT_TRUE(aux->correct_zone);
  EXPECT_FALSE(l.run.find("Arrow")->activeSelf());
  aux->SetMission(1);
  EXPECT_FALSE(aux->correct_zone);
  EXPECT_EQ(aux->transform().position(), eng::vec3(5, 0, 5));
  EXPECT_EQ(aux->DebugLine(1), "ID: 1, Position: (5.0, 0.0, 5.0), Radius: 7.5, Special: camp");
  EXPECT_EQ(aux->DebugLine(0), "ID: 0, Position: -, Radius: -, Special: none");
  int reached = 0;
  aux->OnZoneReached.add([&] { ++reached; });
  // One unit from the zone's centre, well inside its radius of 7.5, so distance is not what keeps
  // the count at 0.
  l.run.find("Player")->transform().setPosition({5, 0, 6});
  l.run.step(2);
  EXPECT_EQ(reached, 0) << "the fixture's player has no body: nothing enters";
}

}  // namespace
