// The mission records and the controller that counts them down: the counting rule, the zone,
// the arrow, and winning once.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Time.h"
#include "tests/game/missions/MissionFixture.h"

namespace {

using m1::Controller;
using m1::MakeTask;

// In the source "\\n" is a backslash followed by an n, as authored text holds it. Copy turns that
// pair into a real line break in description and leaves shortDescription as it was. The entries
// are shared pointers: setting zebra to 0 through the copy leaves 0 + 1 = 1 in the original.
TEST(MissionRecord, CopySharesTheEntriesAndBreaksOnlyTheLongTextIntoLines) {
  Task t = MakeTask(TaskAction::Kill, {{"zebra", 2}, {"boar", 1}});
  t.description = "Line one\\nline two";
  t.shortDescription = "Short\\nkept";
  const Task c = t.Copy();
  EXPECT_EQ(c.description, "Line one\nline two");
  EXPECT_EQ(c.shortDescription, "Short\\nkept");
  EXPECT_EQ(c.reward, t.reward);
  EXPECT_EQ(c.action_req, TaskAction::Kill);
  ASSERT_EQ(c.task_keys_values.size(), 2u);
  c.task_keys_values[0]->value = 0;
  EXPECT_EQ(t.TotalReq(), 1) << "counting the copy lowers the authored entry";
}

// The total is the sum of the entries' values, 0 for no entries. A zone is asked for only with
// both a place and a radius above 0: a radius of 0 or -1 fails with a place, and a radius of 5
// fails without one.
TEST(MissionRecord, TotalAndZoneFollowTheirInputs) {
  eng::GameObject place("Place");
  struct Case {
    std::initializer_list<std::pair<const char*, int>> entries;
    float radius;
    bool point;
    int total;
    bool zone;
  };
  const Case cases[] = {
      {{}, 5, true, 0, true},
      {{{"a", 2}, {"b", 3}}, 0, true, 5, false},
      {{{"a", 1}}, 5, false, 1, false},
      {{{"a", 0}}, -1, true, 0, false},
  };
  for (const Case& c : cases) {
    const Task t = MakeTask(TaskAction::Eat, c.entries, c.radius, c.point ? &place : nullptr);
    EXPECT_EQ(t.TotalReq(), c.total);
    EXPECT_EQ(t.ZoneReq(), c.zone);
  }
}

// Which handler hears the thing: a spawner death, a spawner meal, or a quest object eaten.
enum class Via { Death, Meal, QuestMeal };

// Each row sends one event into a fresh controller and compares the remaining counts. The entries
// are searched in the mission's order, not in the order of the animal's keys: with boar and zebra
// at 1 and keys zebra, boar, it is boar that drops, giving 0 and 1. The search ends at the first
// match even when that entry is at 0, so a later match is not lowered.
TEST(MissionCounting, FollowsTheRuleOverActionKeysZoneAndCounts) {
  struct Case {
    const char* what;
    TaskAction action;
    std::initializer_list<std::pair<const char*, int>> entries;
    Via via;
    std::vector<std::string> keys;
    bool zone, inside;
    std::vector<int> after;  // the entries' values afterwards
  };
  const Case cases[] = {
      {"a kill counts for a kill mission", TaskAction::Kill, {{"zebra", 2}}, Via::Death, {"zebra"}, false, false, {1}},
      {"a meal counts for an eat mission", TaskAction::Eat, {{"zebra", 2}}, Via::Meal, {"zebra"}, false, false, {1}},
      {"a quest meal counts for an eat mission", TaskAction::Eat, {{"meat", 2}}, Via::QuestMeal, {"meat"}, false, false, {1}},
      {"a kill during an eat mission", TaskAction::Eat, {{"zebra", 2}}, Via::Death, {"zebra"}, false, false, {2}},
      {"a meal during a kill mission", TaskAction::Kill, {{"zebra", 2}}, Via::Meal, {"zebra"}, false, false, {2}},
      {"a quest meal during a kill mission", TaskAction::Kill, {{"meat", 2}}, Via::QuestMeal, {"meat"}, false, false, {2}},
      {"keys are matched exactly", TaskAction::Kill, {{"zebra", 2}}, Via::Death, {"Zebra", "zebras"}, false, false, {2}},
      {"no keys at all", TaskAction::Kill, {{"zebra", 2}}, Via::Death, {}, false, false, {2}},
      {"several keys: the first matching entry", TaskAction::Kill, {{"boar", 1}, {"zebra", 1}}, Via::Death, {"zebra", "boar"}, false, false, {0, 1}},
      {"the first match at 0 blocks a later one", TaskAction::Kill, {{"zebra", 0}, {"herd", 1}}, Via::Death, {"herd", "zebra"}, false, false, {0, 1}},
      {"a second entry of the same key never counts", TaskAction::Kill, {{"zebra", 0}, {"zebra", 1}}, Via::Death, {"zebra"}, false, false, {0, 1}},
      {"outside the zone", TaskAction::Kill, {{"zebra", 2}}, Via::Death, {"zebra"}, true, false, {2}},
      {"inside the zone", TaskAction::Kill, {{"zebra", 2}}, Via::Death, {"zebra"}, true, true, {1}},
      {"a reach mission counts nothing", TaskAction::Reach, {{"zebra", 2}}, Via::Death, {"zebra"}, false, false, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Controller f;
    // A row without a zone passes radius 0 and no place, so its mission has no zone and inside
    // does not matter.
    f.Start(MakeTask(c.action, c.entries, c.zone ? 5.f : 0.f, c.zone ? f.find("Place") : nullptr));
    // Set by hand in place of walking the player in. No frame is stepped afterwards, so no trigger
    // changes it before the event is counted.
    f.tc->correct_zone = c.inside;
    // Both carriers get the keys, so a row can pick any handler without saying which object is
    // used.
    f.animal->task_keys = c.keys;
    f.item->task_keys = c.keys;
    // The events are raised directly and nothing is really killed or eaten. Deaths and meals reach
    // the controller through the spawner, while a quest object's meal is handed to ItemEated.
    switch (c.via) {
      case Via::Death: f.spawner->OnDeath.raise(f.animal); break;
      case Via::Meal: f.spawner->OnEated.raise(f.animal); break;
      case Via::QuestMeal: f.tc->ItemEated(f.item); break;
    }
    std::vector<int> values;
    for (const auto& e : f.tc->Current_task()->task_keys_values) values.push_back(e->value);
    EXPECT_EQ(values, c.after);
    // In each row at least one count is left over, so a win here would come from something other
    // than the counts.
    EXPECT_EQ(f.wins, 0);
  }
}

// The text shows what is done out of the total at selection, so it climbs while the entry falls
// from 2 to 0. The third meal finds the entry at 0: it does not go below, the text does not pass
// 2/2 and no second win is raised.
TEST(MissionCounting, TwoOfTwoWinsOnceAndAThirdChangesNothing) {
  Controller f;
  f.Start(MakeTask(TaskAction::Eat, {{"k", 2}}));
  EXPECT_EQ(f.progress(), "Completed: 0/2");
  f.animal->task_keys = {"k"};
  f.spawner->OnEated.raise(f.animal);
  EXPECT_EQ(f.progress(), "Completed: 1/2");
  EXPECT_EQ(f.wins, 0);
  f.spawner->OnEated.raise(f.animal);
  EXPECT_EQ(f.progress(), "Completed: 2/2");
  EXPECT_EQ(f.wins, 1);
  f.spawner->OnEated.raise(f.animal);
  EXPECT_EQ(f.progress(), "Completed: 2/2");
  EXPECT_EQ(f.wins, 1);
}

// Start adds the win listener after SetTask, so nothing raised during selection can be heard. The
// frames that follow do not win an empty mission either, and the later CompleteMission is still
// free to raise its one win.
TEST(MissionCounting, AMissionCountedOutAtSelectionIsWonOnlyByCompleteMission) {
  Controller f;
  f.Start(MakeTask(TaskAction::Kill, {}));
  f.run.step(3);
  EXPECT_EQ(f.progress(), "Completed: 0/0");
  EXPECT_EQ(f.wins, 0) << "nobody listened when it was selected";
  f.tc->CompleteMission();
  EXPECT_EQ(f.wins, 1);
}

TEST(MissionWin, CompleteMissionWinsWithCountsLeft) {
  Controller f;
  f.Start(MakeTask(TaskAction::Kill, {{"zebra", 5}}));
  f.tc->CompleteMission();
  EXPECT_EQ(f.wins, 1);
  // The entry is left at 5: CompleteMission neither needs the counts at 0 nor brings them there.
  EXPECT_EQ(f.tc->Current_task()->TotalReq(), 5);
}

// However the mission is won, it is won once per scene load: a count reaching 0 and then the
// timer or a held animal's death, or a timer and then the count.
TEST(MissionWin, IsRaisedOncePerSceneLoadWhateverWinsItAgain) {
  // Both orders are run because the guard has to hold across the two paths. Whichever comes first
  // takes the win; the other one, and the extra CompleteMission after them, must add nothing.
  for (bool countFirst : {true, false}) {
    SCOPED_TRACE(countFirst);
    Controller f;
    f.Start(MakeTask(TaskAction::Kill, {{"zebra", 1}}));
    f.animal->task_keys = {"zebra"};
    if (countFirst) {
      f.spawner->OnDeath.raise(f.animal);
      f.tc->CompleteMission();
    } else {
      f.tc->CompleteMission();
      f.spawner->OnDeath.raise(f.animal);
    }
    f.tc->CompleteMission();
    EXPECT_EQ(f.wins, 1);
    EXPECT_TRUE(f.tc->Won());
  }
}

// The zone has radius 5 around (10, 0, 20). Other and Player are each put 1 unit from the centre,
// so only the tag tells them apart. Two frames follow each move before the flag is read.
TEST(MissionZone, OnlyThePlayerTagEntersAndLeaves) {
  Controller f;
  f.Start(MakeTask(TaskAction::Kill, {{"zebra", 2}}, 5, f.find("Place")));
  EXPECT_EQ(f.tc->transform().position(), eng::vec3(10, 0, 20)) << "the zone sits on its place";
  EXPECT_TRUE(f.find("Place")->activeSelf()) << "the place is switched on";
  EXPECT_TRUE(f.find("Arrow")->activeSelf());
  f.run.step(2);
  f.moveTo("Other", {10, 0, 21});
  f.run.step(2);
  EXPECT_FALSE(f.tc->correct_zone) << "an animal in the zone is not the player";
  f.moveTo("Player", {11, 0, 20});
  f.run.step(2);
  EXPECT_TRUE(f.tc->correct_zone);
  // The animal leaves while the player is still inside, so an exit handler that ignored the tag
  // would clear the flag here.
  f.moveTo("Other", {0, 0, -60});
  f.run.step(2);
  EXPECT_TRUE(f.tc->correct_zone) << "the animal leaving changes nothing";
  f.moveTo("Player", {0, 0, -50});
  f.run.step(2);
  EXPECT_FALSE(f.tc->correct_zone);
  EXPECT_EQ(f.wins, 0) << "entering a counting mission's zone wins nothing";
}

// The entries are empty, so entering is all there is to do. Over three visits correct_zone keeps
// following the player in and out, while the win count stays at 1.
TEST(MissionZone, AReachMissionIsWonOnTheFirstEntryOnly) {
  Controller f;
  f.Start(MakeTask(TaskAction::Reach, {}, 5, f.find("Place")));
  EXPECT_EQ(f.progress(), "") << "a reach mission shows no progress";
  f.run.step(2);
  for (int visit = 0; visit < 3; ++visit) {
    f.moveTo("Player", {10, 0, 20});
    f.run.step(2);
    EXPECT_TRUE(f.tc->correct_zone);
    f.moveTo("Player", {0, 0, -50});
    f.run.step(2);
    EXPECT_FALSE(f.tc->correct_zone);
  }
  EXPECT_EQ(f.wins, 1) << "re-entering the zone must not pay the mission again";
}

TEST(MissionZone, FollowsAMovedPlaceWithinASecondAndTheArrowShowsOnlyOutside) {
  Controller f;
  f.Start(MakeTask(TaskAction::Kill, {{"zebra", 2}}, 5, f.find("Place")));
  f.run.step();
  f.moveTo("Place", {-30, 0, 0});
  // Just over a second, because the zone catches up with its place, and the arrow with the zone,
  // at intervals and not in each frame.
  f.run.sim->stepSeconds(1.01);
  EXPECT_EQ(f.tc->transform().position(), eng::vec3(-30, 0, 0));
  EXPECT_TRUE(f.find("Arrow")->activeSelf());
  f.moveTo("Player", {-30, 0, 1});
  f.run.sim->stepSeconds(1.01);
  EXPECT_TRUE(f.tc->correct_zone);
  EXPECT_FALSE(f.find("Arrow")->activeSelf()) << "no arrow while the player is inside";
  f.moveTo("Player", {0, 0, -50});
  f.run.sim->stepSeconds(1.01);
  EXPECT_TRUE(f.find("Arrow")->activeSelf());
}

// Yaw is measured from +z towards +x, and height plays no part. From (0, 3, -50) to (-20, -5, -70)
// both x and z change by -20, which gives 225. The target at height 40 would tilt a free arrow
// upwards, yet its pitch is still 60.
TEST(MissionArrow, LooksAtTheZoneWithItsPitchForcedTo60) {
  struct Case {
    eng::vec3 target;
    float yaw;
  };
  // The arrow stands at (0, 3, -50).
  for (const Case c : {Case{{0, 0, 0}, 0}, Case{{50, 3, -50}, 90}, Case{{0, 40, -100}, 180}, Case{{-20, -5, -70}, 225}}) {
    SCOPED_TRACE(c.yaw);
    Controller f;
    f.Start(MakeTask(TaskAction::Kill, {{"zebra", 1}}, 5, f.find("Place")));
    f.moveTo("Place", c.target);
    // The zone is moved along with its place because only one frame is stepped, too short to rely
    // on the zone following by itself.
    f.tc->transform().setPosition(c.target);
    f.run.step();
    eng::vec3 e = f.find("Arrow")->transform().eulerAngles();
    EXPECT_NEAR(e.x, 60, 1e-3);
    // Brings a negative angle into the range of the table: -135 becomes 225.
    const float yaw = std::fmod(e.y + 360.f, 360.f);
    EXPECT_NEAR(yaw, c.yaw, 1e-2);
    EXPECT_NEAR(f.tc->tmpVect3.x, 60, 1e-3);
  }
}

}  // namespace
