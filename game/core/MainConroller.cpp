#include "game/core/MainConroller.h"

#include <string>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Prefs.h"
#include "game/ads/RateUsDialog.h"
#include "game/ads/VHAdsManager.h"
#include "game/core/Sounder.h"
#include "game/core/StaticData.h"
#include "game/herd/AllyController.h"
#include "game/missions/TaskController.h"
#include "game/player/PlayerController.h"
#include "game/ui/InGamePopup.h"
#include "game/ui/TutorialController.h"
#include "game/ui/PopupInfo.h"
#include "game/ui/WinScreen.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/MonoPull.h"
#include "game/wildlife/NPCBehaviour.h"

TIDEMAW_COMPONENT(MainConroller) {
  d.field("player", &MainConroller::player);
  d.field("pull", &MainConroller::pull);
  d.field("spawn_controller", &MainConroller::spawn_controller);
  d.field("task_controller", &MainConroller::task_controller);
  d.field("ally_controller", &MainConroller::ally_controller);
  d.field("popup", &MainConroller::popup);
  d.field("gold", &MainConroller::gold);
  d.field("tutorialObj", &MainConroller::tutorialObj);
  d.field("win_screen", &MainConroller::win_screen);
  d.field("lose_screen", &MainConroller::lose_screen);
  d.method("OnMissionComplete", &MainConroller::OnMissionComplete);
  d.method("WinMission", &MainConroller::WinMission);
  d.method("Pause", &MainConroller::Pause);
  d.method("Play", &MainConroller::Play);
  d.method("Restart", &MainConroller::Restart);
  d.method("Menu", &MainConroller::Menu);
  d.method("NextLevel", &MainConroller::NextLevel);
  d.method("LoadLast", &MainConroller::LoadLast);
  d.method("ResetPlayerData", &MainConroller::ResetPlayerData);
  d.method("UpdateGoldLabel", &MainConroller::UpdateGoldLabel);
}

namespace {

// The kill reward's popup colour and its offset in the player's own axes.
constexpr eng::Color kRewardColor{1, 0.9215686f, 0.0156863f, 1};
constexpr eng::vec3 kRewardOffset{0, 4, 8};

}  // namespace

void MainConroller::awake() {
  // Fixed order: later steps subscribe to events that earlier ones create, and the kill
  // reward must be the first handler of the spawner's OnDeath.
  Instance = this;
  StaticData::Init();
  const std::string where = gameObject()->path() + ": MainConroller";

  if (pull) pull->Init();
  else eng::log::warn(where + " has no pool (pull); the pool is not started");

  if (spawn_controller) {
    spawn_controller->Init();
    spawn_controller->OnDeath.add(this, &MainConroller::RewardForKill);
  } else {
    eng::log::warn(where + " has no spawner (spawn_controller); no animals and no kill rewards");
  }

  if (player) player->Init();
  else eng::log::warn(where + " has no player; the player is not started");

  // The herd comes back once the player stands (its babies are made by the player).
  if (ally_controller) ally_controller->Init();
  else eng::log::warn(where + " has no herd registry (ally_controller); the herd is not restored");

  // The mission: its counting goes onto the spawner's events after the kill reward and the
  // corpse check; the win is listened for only after selection, so a mission counted out
  // from the start is won only by CompleteMission.
  if (task_controller) {
    task_controller->Init();
    task_controller->SetTask(StaticData::MissionLevel);
    task_controller->OnComplete.add(this, &MainConroller::OnMissionComplete);
  } else {
    eng::log::warn(where + " has no mission controller (task_controller); no mission runs");
  }

  if (!gold) eng::log::warn(where + " has no gold label");
  UpdateGoldLabel();

  // One full-screen advert at every play start (the manager drops it when none is ready).
  if (VHAdsManager::Instance) VHAdsManager::Instance->ShowInterstitial();
  // Last: the tutorial on a start whose store does not hold "TutorialCompleted" = 1 (the
  // stored value, which a progress reset removes, not the flag in memory).
  if (eng::prefs().getInt("TutorialCompleted", 0) != 1) {
    TutorialController* tutorial = tutorialObj ? tutorialObj->getComponent<TutorialController>() : nullptr;
    if (tutorial) tutorial->Show();
    else eng::log::warn(where + " has no tutorial (tutorialObj with a TutorialController); a first start goes without");
  }
}

void MainConroller::RewardForKill(NPCBehaviour* sender) {
  if (!sender) return;
  const int reward = sender->reward;
  const int levelBefore = StaticData::PlayerLevel;
  StaticData::AddGold(reward);
  if (StaticData::PlayerLevel > levelBefore) {
    if (popup) popup->Show("Level UP!");
    if (StaticData::MissionLevel == 0 && VHAdsManager::Instance) VHAdsManager::Instance->ShowInterstitial();
  }
  if (Sounder::Instance) Sounder::Instance->Play("event");
  UpdateGoldLabel();

  if (!pull || !player) return;
  InGamePopup* label = InGamePopup::ShowFromPool(player->position(), kRewardColor, "+" + std::to_string(reward), 0);
  if (!label) return;
  label->transform().translate(player->transform().transformDirection(kRewardOffset), eng::Space::World);
}

void MainConroller::OnMissionComplete() {
  const Task* mission = task_controller ? task_controller->Current_task() : nullptr;
  if (!mission) {
    eng::log::warn(gameObject()->path() + ": MainConroller has no mission controller or no running mission; nothing is won");
    return;
  }
  WinMission(mission->reward);
}

void MainConroller::WinMission(int reward) {
  // Only winning the newest mission unlocks one, and never past the last.
  if (StaticData::MissionLevel == StaticData::HigestLevel && StaticData::MissionLevel < StaticData::kMaxMission) {
    ++StaticData::HigestLevel;
  }
  // The win screen stops game time; without one the game goes on unpaused rather than freeze.
  if (WinScreen* screen = win_screen.get()) screen->Show(reward);
  else eng::log::warn(gameObject()->path() + ": MainConroller has no win screen (win_screen); the win is not shown");
  if (StaticData::MissionLevel == StaticData::kMaxMission) StaticData::MissionLevel = 0;
  if (player && player->step_snd) player->step_snd->mute = true;
  StaticData::AddGold(reward);
  StaticData::Save();
  UpdateGoldLabel();
  // The rate dialog, when due, comes after the advert, never under it.
  auto offerRating = [] {
    if (RateUsDialog::Instance) RateUsDialog::Instance->OfferAfterWin();
  };
  if (VHAdsManager::Instance) VHAdsManager::Instance->ShowInterstitial(offerRating);
  else offerRating();
}

void MainConroller::Pause() { eng::Time::setTimeScale(0); }

void MainConroller::Play() { eng::Time::setTimeScale(1); }

void MainConroller::Restart() {
  eng::Time::setTimeScale(1);
  eng::loadScene(kPlayScene);
}

void MainConroller::Menu() {
  eng::Time::setTimeScale(1);
  eng::loadScene(kMenuScene);
}

void MainConroller::NextLevel() {
  eng::Time::setTimeScale(1);
  ++StaticData::MissionLevel;
  StaticData::Save();
  eng::loadScene(kPlayScene);
}

void MainConroller::LoadLast() {
  // A paused scene must not stay paused in the one that replaces it.
  eng::Time::setTimeScale(1);
  StaticData::MissionLevel = StaticData::HigestLevel;
  eng::loadScene(kPlayScene);
}

void MainConroller::ResetPlayerData() { StaticData::ResetProgress(); }

void MainConroller::UpdateGoldLabel() {
  if (gold) gold->SetText(std::to_string(StaticData::GoldCurrent));
}
