// The play scene controller on a small play scene: its start sequence, the kill and mission
// rewards, the scene changes and the reset of saved data.
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMesh.h"
#include "game/core/MainConroller.h"
#include "game/core/MenuStart.h"
#include "game/core/Sounder.h"
#include "game/missions/TaskController.h"
#include "game/player/PlayerController.h"
#include "game/ui/InGamePopup.h"
#include "game/ui/PopupInfo.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/MonoPull.h"
#include "game/wildlife/NPCBehaviour.h"
#include "tests/game/core/CoreTest.h"

namespace coretest {
namespace {

// The controller comes first, as in the game: it starts the others before they wake.
constexpr const char* kPlayScene = R"({ "objects": [
  { "name": "Game", "components": [ { "type": "MainConroller", "player": "Player", "pull": "Pool",
      "spawn_controller": "Spawner", "task_controller": "Missions", "ally_controller": "Herd",
      "popup": "Canvas/Message", "gold": "Canvas/Gold", "lose_screen": "Canvas/Lose" } ] },
  { "name": "Herd", "components": [ { "type": "AllyController" } ] },
  { "name": "Sounder", "components": [ { "type": "Sounder" } ] },
  { "name": "Pool", "components": [ { "type": "MonoPull" } ], "children": [
    { "name": "Popup", "children": [
      { "name": "Template", "active": false,
        "components": [ { "type": "TextMesh" }, { "type": "InGamePopup", "text": "Pool/Popup/Template" } ] } ] } ] },
  { "name": "Player", "position": [10, 0, 5], "rotation": [0, 90, 0],
    "components": [ { "type": "AudioSource", "clip": "jump", "loop": true },
                    { "type": "PlayerController", "step_snd": "Player" } ] },
  { "name": "Spawner", "components": [ { "type": "BotController" } ] },
  { "name": "Missions", "components": [ { "type": "SphereCollider", "isTrigger": true },
    { "type": "TaskController", "tasks": [ { "action_req": "Reach" },
      { "action_req": "Kill", "task_keys_values": [ { "task_key": "zebra", "value": 1 } ], "reward": 20 } ] } ] },
  { "name": "Canvas", "children": [
    { "name": "Gold", "components": [ { "type": "Text" } ] },
    { "name": "Message", "active": false,
      "components": [ { "type": "Text" }, { "type": "PopupInfo", "label": "Canvas/Message" } ] },
    { "name": "Lose", "active": false } ] }
] })";

// Only what the scene changes and the menu test need: MenuStart's methods are called by name, so
// there are no buttons.
constexpr const char* kMenuScene = R"({ "objects": [
  { "name": "Menu", "components": [ { "type": "MenuStart" } ] } ] })";

// SetUp writes the scenes but starts no engine. A test calls seedStore() first if it wants saved
// progress, then start(), then play().
class PlayScene : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    writeScene("Zividav Azorazi", kPlayScene);
    writeScene("menu", kMenuScene);
  }
  // Needs start() first. The load is checked with EXPECT because ASSERT cannot be used in a
  // function that returns a value, so callers test the pointer themselves.
  MainConroller* play() {
    std::string error;
    EXPECT_TRUE(engine_->loadScene("Zividav Azorazi", &error)) << error;
    return controller();
  }
  // Looked up afresh on each call, so after a scene change it gives the new scene's controller.
  MainConroller* controller() const { return component<MainConroller>("Game"); }
  template <class T>
  T* component(std::string_view path) const {
    // A missing object and a missing component both come back as null.
    eng::GameObject* go = engine_->scene().findByPath(path);
    return go ? go->getComponent<T>() : nullptr;
  }
  std::string goldLabel() const { return component<eng::Text>("Canvas/Gold")->text; }
  // An animal of the spawner's, dying with this reward.
  NPCBehaviour* animal(int reward) {
    eng::GameObject* go = eng::scene().createObject("Zebra");
    // Switched off before the component is added, so NPCBehaviour joins an object that is already
    // inactive.
    go->setActive(false);
    auto* npc = go->addComponent<NPCBehaviour>();
    npc->reward = reward;
    npc->eatable_corpse = false;
    return npc;
  }
};

// The order is proved indirectly: each check looks at something a later step could only have got
// from an earlier one.
TEST_F(PlayScene, StartSequenceRunsInOrderWhenTheSceneIsCreated) {
  seedStore({{"GoldCurrent", 250}, {"GoldTotal", 0}, {"PlayerLevel", 3}, {"HigestLevel", 2}, {"TutorialCompleted", 1},
             {"ChildCount", 0}, {"AllyCount", 0}, {"HealthLevel", 5}, {"EnergyLevel", 2}, {"HungerLevel", 1},
             {"WaterLevel", 1}});
  start();
  MainConroller* mc = play();
  ASSERT_TRUE(mc);
  auto* pool = component<MonoPull>("Pool");
  auto* spawner = component<BotController>("Spawner");
  auto* player = component<PlayerController>("Player");

  EXPECT_EQ(MainConroller::Instance.get(), mc);
  EXPECT_TRUE(StaticData::loaded);
  // Progress was read before the player was made: its maxima come from the stored levels.
  ASSERT_EQ(PlayerController::Instance(), player);
  ASSERT_TRUE(player->stats);
  // Health level 5 gives 180 and energy level 2 gives 120; both fit 100 plus 20 for each level
  // above the first.
  EXPECT_EQ(player->Stats().GetMaxValue(StatType::health), 180);
  EXPECT_EQ(player->Stats().GetMaxValue(StatType::energy), 120);
  // The pool was ready before the spawner looked for it.
  EXPECT_EQ(MonoPull::Instance.get(), pool);
  EXPECT_TRUE(pool->Has("Popup"));
  EXPECT_EQ(BotController::Instance.get(), spawner);
  EXPECT_EQ(spawner->pull.get(), pool);
  EXPECT_EQ(spawner->player.get(), &player->transform());
  // The kill reward, then the player's corpse check, then the mission's count, on the
  // spawner's deaths; the mission's meal count on its meals; the win handler on the mission.
  EXPECT_EQ(spawner->OnDeath.count(), 3u);
  auto* missions = component<TaskController>("Missions");
  // The indices pin the order in which the handlers were attached, so moving a subscription in the
  // start sequence fails here even if all three are still present.
  EXPECT_EQ(spawner->OnDeath.indexOf(mc, &MainConroller::RewardForKill), 0);
  EXPECT_EQ(spawner->OnDeath.indexOf(player, &PlayerController::OnCorpse), 1);
  EXPECT_EQ(spawner->OnDeath.indexOf(missions, &TaskController::BotKilled), 2);
  EXPECT_EQ(spawner->OnEated.indexOf(missions, &TaskController::BotEated), 0);
  // Removing doubles as the check that the handler was attached. It really detaches it, so nothing
  // after this may count on a kill being paid; the same goes for the win handler below.
  EXPECT_TRUE(spawner->OnDeath.remove(mc, &MainConroller::RewardForKill));
  EXPECT_EQ(spawner->OnEated.count(), 1u);
  EXPECT_EQ(mc->task_controller.get(), missions);
  ASSERT_TRUE(missions->Current_task());
  // 20 is the reward of the task at index 1 of the scene's list; the one at index 0 names none.
  EXPECT_EQ(missions->Current_task()->reward, 20) << "the mission of the stored level's record";
  EXPECT_TRUE(missions->OnComplete.remove(mc, &MainConroller::OnMissionComplete));
  EXPECT_EQ(goldLabel(), "250");
  EXPECT_EQ(countLogs("MainConroller"), 0) << logs_.joined();
}

TEST_F(PlayScene, MissingReferencesAreNamedAndTheRestStillRuns) {
  // The gold label is the one reference given, so the label checks still work while the others are
  // reported.
  writeScene("bare", R"({ "objects": [
    { "name": "Canvas", "children": [ { "name": "Gold", "components": [ { "type": "Text" } ] } ] },
    { "name": "Game", "components": [ { "type": "MainConroller", "gold": "Canvas/Gold" } ] } ] })");
  start();
  ASSERT_TRUE(engine_->loadScene("bare"));
  MainConroller* mc = controller();
  ASSERT_TRUE(mc);
  EXPECT_TRUE(StaticData::loaded);
  EXPECT_EQ(goldLabel(), "0");
  std::vector<std::string> guards;
  for (const auto& l : logs_.lines()) {
    if (l.find("Game: MainConroller has no") != std::string::npos) guards.push_back(l);
  }
  // The lines below are read by position, so they also fix the order of the controller's checks. A
  // new guard in the start sequence changes both this count and the indices.
  ASSERT_EQ(guards.size(), 6u) << logs_.joined();
  EXPECT_NE(guards[0].find("pool"), std::string::npos);
  EXPECT_NE(guards[1].find("spawner"), std::string::npos);
  EXPECT_NE(guards[2].find("player"), std::string::npos);
  EXPECT_NE(guards[3].find("herd registry"), std::string::npos);
  EXPECT_NE(guards[4].find("mission controller"), std::string::npos);
  EXPECT_NE(guards[5].find("tutorial"), std::string::npos) << "a first start";

  // A kill and a win with nothing to show them on still pay.
  mc->RewardForKill(animal(30));
  // 30 from the kill and 20 from the win make the 50 expected below.
  mc->WinMission(20);
  EXPECT_EQ(StaticData::GoldCurrent, 50);
  EXPECT_EQ(goldLabel(), "50");
  // A null animal is accepted and pays nothing, so the total stays at 50.
  mc->RewardForKill(nullptr);
  EXPECT_EQ(StaticData::GoldCurrent, 50);
}

TEST_F(PlayScene, AKillPaysAndShowsItsReward) {
  // From a first start 101 gold is enough for level 2 and 5 is not, which covers a kill with and
  // without the level message.
  struct { int reward; bool levelUp; } const cases[] = {{101, true}, {5, false}};
  for (auto c : cases) {
    // Also ends the previous run and empties the store; otherwise the second case would start with
    // the 101 gold of the first.
    seedStore({});  // a first start each time
    start();
    MainConroller* mc = play();
    ASSERT_TRUE(mc);
    // Raised on the spawner's event instead of calling RewardForKill, so the subscription made at
    // the start is tested along with the payment.
    component<BotController>("Spawner")->OnDeath.raise(animal(c.reward));
    SCOPED_TRACE("reward " + std::to_string(c.reward));

    EXPECT_EQ(StaticData::GoldCurrent, c.reward);
    EXPECT_EQ(StaticData::PlayerLevel, c.levelUp ? 2 : 1);
    EXPECT_EQ(eng::prefs().getInt("GoldCurrent"), c.reward);
    EXPECT_EQ(goldLabel(), std::to_string(c.reward));
    auto* message = component<eng::Text>("Canvas/Message");
    EXPECT_EQ(message->gameObject()->activeSelf(), c.levelUp);
    EXPECT_EQ(message->text, c.levelUp ? "Level UP!" : "");
    EXPECT_TRUE(Sounder::Instance->IsPlaying("event"));

    // One popup out of the pool: yellow "+reward", over the player and ahead of it.
    eng::GameObject* category = engine_->scene().findByPath("Pool/Popup");
    eng::GameObject* shown = nullptr;
    for (const auto& child : category->children()) {
      if (child->activeSelf()) shown = child.get();
    }
    ASSERT_TRUE(shown);
    EXPECT_NE(shown, category->child(0));  // a copy, never the template
    auto* label = shown->getComponent<eng::TextMesh>();
    EXPECT_EQ(label->text, "+" + std::to_string(c.reward));
    EXPECT_EQ(shown->getComponent<InGamePopup>()->color, (eng::Color{1, 0.9215686f, 0.0156863f, 1}));
    // The player at (10, 0, 5) faces +X: 4 up and 8 ahead of it.
    const eng::vec3 p = shown->transform().position();
    // A turn of 90 degrees about Y points the player's forward along +X, so x is 10 + 8 = 18, y is
    // 0 + 4 and z stays 5.
    EXPECT_NEAR(p.x, 18, 1e-4);
    EXPECT_NEAR(p.y, 4, 1e-4);
    EXPECT_NEAR(p.z, 5, 1e-4);
  }
}

// The record rises only when the mission won equals it and is below 15: 3 of 3 opens 4, while 3 of
// 5 is a replay and changes nothing. Winning 15 leaves the record at 15 and sets the mission to 0.
TEST_F(PlayScene, WinningUnlocksOnlyTheNewestMission) {
  struct { int mission, highest, wantHighest, wantMission; } const cases[] = {
      {3, 3, 4, 3}, {3, 5, 5, 3}, {1, 1, 2, 1}, {14, 14, 15, 14}, {15, 15, 15, 0}, {12, 15, 15, 12},
  };
  start();
  MainConroller* mc = play();
  ASSERT_TRUE(mc);
  auto* player = component<PlayerController>("Player");
  int gold = 0;
  for (auto c : cases) {
    // Both levels are set by hand for each row, so a row does not depend on what the win before it
    // left. Only the gold carries over.
    StaticData::MissionLevel = c.mission;
    StaticData::HigestLevel = c.highest;
    // The previous win muted the steps; without this the mute check below would pass on that old
    // state.
    player->step_snd->mute = false;
    mc->WinMission(40);
    gold += 40;
    SCOPED_TRACE("mission " + std::to_string(c.mission) + " highest " + std::to_string(c.highest));
    EXPECT_EQ(StaticData::HigestLevel, c.wantHighest);
    EXPECT_EQ(StaticData::MissionLevel, c.wantMission);
    EXPECT_EQ(StaticData::GoldCurrent, gold);
    EXPECT_EQ(goldLabel(), std::to_string(gold));
    EXPECT_TRUE(player->step_snd->mute);
    // Read from disk, which shows that the win itself saves the progress.
    EXPECT_EQ(storedOnDisk()["HigestLevel"], c.wantHighest);
  }
  // A level gained by a mission reward shows no message.
  EXPECT_EQ(StaticData::PlayerLevel, 3);
  // Six wins of 40 make 240 gold and took the player from level 1 to 3, so there were level gains
  // that could have switched the message on.
  EXPECT_FALSE(engine_->scene().findByPath("Canvas/Message")->activeSelf());
}

TEST_F(PlayScene, MissionCompletePaysTheRunningMissionsReward) {
  start();
  MainConroller* mc = play();
  ASSERT_EQ(StaticData::MissionLevel, 1);
  // Enters at the mission controller, so the whole chain runs: its completion event, the handler
  // attached at the start, then the payment and the unlocking of mission 2.
  mc->task_controller->CompleteMission();
  EXPECT_EQ(StaticData::GoldCurrent, 20);
  EXPECT_EQ(StaticData::HigestLevel, 2);
  EXPECT_EQ(goldLabel(), "20");
}

TEST_F(PlayScene, MissionCompleteWithoutAMissionControllerOnlySaysSo) {
  start();
  MainConroller* mc = play();
  // Taken away after the start sequence, so the handler has to check the reference when it is
  // called.
  mc->task_controller = nullptr;
  // Drops what the start logged, so the count below covers this call alone.
  logs_.clear();
  EXPECT_TRUE(mc->callMethod("OnMissionComplete"));
  EXPECT_EQ(countLogs("no mission controller"), 1);
  EXPECT_EQ(StaticData::HigestLevel, 1);
  EXPECT_EQ(StaticData::GoldCurrent, 0);
}

// One row: the method called by name, the levels set before it, and the scene and mission number
// expected after it.
struct SceneChange {
  const char* method;
  int mission, highest;
  const char* wantScene;
  int wantMission;
};

TEST_F(PlayScene, SceneChangesRunAtFullSpeed) {
  const SceneChange cases[] = {
      {"Restart", 4, 6, "Zividav Azorazi", 4},
      {"Menu", 4, 6, "menu", 4},
      {"NextLevel", 4, 6, "Zividav Azorazi", 5},
      {"NextLevel", 0, 15, "Zividav Azorazi", 1},  // after the last mission was won
      {"LoadLast", 2, 6, "Zividav Azorazi", 6},
  };
  for (const SceneChange& c : cases) {
    start();
    MainConroller* mc = play();
    ASSERT_TRUE(mc);
    StaticData::MissionLevel = c.mission;
    StaticData::HigestLevel = c.highest;
    // The store is emptied so that a key found after the call can only have been written by the
    // method.
    eng::prefs().deleteAll();
    // Time is stopped first, so the scale of 1 checked below has to come from the scene change.
    mc->Pause();
    EXPECT_EQ(eng::Time::timeScale(), 0);
    ASSERT_TRUE(mc->callMethod(c.method)) << c.method;
    SCOPED_TRACE(c.method);
    EXPECT_EQ(eng::Time::timeScale(), 1);
    EXPECT_EQ(StaticData::MissionLevel, c.wantMission);
    // NextLevel saves; the others leave the store alone.
    EXPECT_EQ(eng::prefs().hasKey("HigestLevel"), std::string(c.method) == "NextLevel");
    EXPECT_EQ(engine_->scene().name(), "Zividav Azorazi");  // loads at the frame's end
    // This frame carries out the load. Until then the old scene is still current, while the time
    // scale and mission number have already changed.
    engine_->frame(0.02f);
    EXPECT_EQ(engine_->scene().name(), c.wantScene);
    if (std::string(c.wantScene) == "Zividav Azorazi") {
      EXPECT_EQ(MainConroller::Instance.get(), controller());
      // Restart loads a scene of the same name, so only a different controller shows that the
      // scene was really made again. By now mc is just an address to compare and must not be
      // dereferenced.
      EXPECT_NE(controller(), mc);
    }
  }
}

TEST_F(PlayScene, PauseAndPlaySetTheTimeScale) {
  start();
  MainConroller* mc = play();
  // Called by name, so a method that can no longer be found under its name fails here as well.
  ASSERT_TRUE(mc->callMethod("Pause"));
  EXPECT_EQ(eng::Time::timeScale(), 0);
  ASSERT_TRUE(mc->callMethod("Play"));
  EXPECT_EQ(eng::Time::timeScale(), 1);
}

TEST_F(PlayScene, ResetPlayerDataLeavesAFirstStartBehind) {
  start();
  MainConroller* mc = play();
  // Everything is moved off its first-start value before the reset, so a field the reset forgets
  // would show.
  StaticData::AddGold(5000);
  StaticData::TutorialCompleted = true;
  StaticData::StatLevels[StatType::energy] = 7;
  StaticData::HigestLevel = 9;
  StaticData::MissionLevel = 4;
  // This setter saves all progress, so it also brings the values assigned directly above to disk,
  // as the check on TutorialCompleted confirms.
  StaticData::ally_info->ChildCount(2);
  // Not one of the progress keys: the reset has to empty the whole store, not just the keys it
  // knows.
  eng::prefs().setString("TamedAllies", "x");
  ASSERT_EQ(storedOnDisk()["TutorialCompleted"], 1);

  ASSERT_TRUE(mc->callMethod("ResetPlayerData"));
  EXPECT_TRUE(eng::prefs().toJson().empty());
  EXPECT_TRUE(storedOnDisk().empty());
  EXPECT_EQ(StaticData::GoldCurrent, 0);
  EXPECT_EQ(StaticData::GoldTotal, 0);
  EXPECT_EQ(StaticData::PlayerLevel, 1);
  EXPECT_EQ(StaticData::HigestLevel, 1);
  EXPECT_FALSE(StaticData::TutorialCompleted);
  for (StatType t : kAllStats) EXPECT_EQ(StaticData::StatLevels.at(t), 1);
  EXPECT_EQ(StaticData::ally_info->ChildCount(), 0);
  // The running mission is not part of the stored progress and keeps its value through the reset.
  EXPECT_EQ(StaticData::MissionLevel, 4);

  // The next play scene of the run starts without writing anything back.
  mc->Restart();
  engine_->frame(0.02f);
  ASSERT_NE(controller(), mc);
  EXPECT_TRUE(eng::prefs().toJson().empty());
  EXPECT_EQ(goldLabel(), "0");
  // The next save writes first-start values.
  StaticData::AddGold(3);
  const auto disk = storedOnDisk();
  // One gold change writes all eleven progress keys. The energy level comes out as 1, so the 7 set
  // earlier has not survived in memory.
  EXPECT_EQ(disk.size(), std::size(kProgressKeys));
  EXPECT_EQ(disk["GoldCurrent"], 3);
  EXPECT_EQ(disk["EnergyLevel"], 1);
  EXPECT_EQ(disk["TutorialCompleted"], 0);
}

using Menu = PlayScene;

TEST_F(Menu, ContinueStartsTheHighestOpenMissionAndQuitAsksToLeave) {
  // The other progress keys are left out, so this store is only partly filled when Continue reads
  // it.
  seedStore({{"GoldCurrent", 10}, {"HigestLevel", 6}});
  start();
  ASSERT_TRUE(engine_->loadScene("menu"));
  auto* menu = component<MenuStart>("Menu");
  ASSERT_TRUE(menu);
  // A stale mission and a stopped clock: Continue has to replace the 9 with the stored record of 6
  // and set time running again.
  StaticData::MissionLevel = 9;
  eng::Time::setTimeScale(0);
  ASSERT_TRUE(menu->callMethod("Continue"));
  // This scene has no MainConroller, so the progress was loaded without one.
  EXPECT_TRUE(StaticData::loaded);
  EXPECT_EQ(StaticData::MissionLevel, 6);
  EXPECT_EQ(eng::Time::timeScale(), 1);
  engine_->frame(0.02f);
  EXPECT_EQ(engine_->scene().name(), "Zividav Azorazi");
  ASSERT_TRUE(controller());

  // The play scene has replaced the menu, so it is loaded again and its component looked up anew;
  // the earlier pointer belongs to a scene that is gone.
  ASSERT_TRUE(engine_->loadScene("menu"));
  // Checked before the call, so the request seen afterwards can only come from Quit.
  EXPECT_FALSE(eng::app().quitRequested());
  ASSERT_TRUE(component<MenuStart>("Menu")->callMethod("Quit"));
  EXPECT_TRUE(eng::app().quitRequested());
}

}  // namespace
}  // namespace coretest
