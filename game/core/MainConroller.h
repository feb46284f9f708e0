#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Text.h"

class PlayerController;
class MonoPull;
class BotController;
class TaskController;
class PopupInfo;
class NPCBehaviour;
class WinScreen;
class AllyController;

// Starts the play scene's logic in a fixed order and offers the scene-level operations that
// buttons call.
class MainConroller : public eng::Component {
 public:
  static inline eng::Ref<MainConroller> Instance;
  static constexpr const char* kPlayScene = "Zividav Azorazi";
  static constexpr const char* kMenuScene = "menu";

  eng::Ref<PlayerController> player;
  eng::Ref<MonoPull> pull;
  eng::Ref<BotController> spawn_controller;
  eng::Ref<TaskController> task_controller;
  eng::Ref<AllyController> ally_controller;
  eng::Ref<PopupInfo> popup;
  eng::Ref<eng::Text> gold;
  eng::Ref<eng::GameObject> tutorialObj;
  eng::Ref<WinScreen> win_screen;
  eng::Ref<eng::GameObject> lose_screen;

  void awake() override;  // the starting sequence
  void RewardForKill(NPCBehaviour* sender);
  // The mission-complete handler on the mission controller's OnComplete; WinMission is its
  // body with the running mission's reward.
  void OnMissionComplete();
  void WinMission(int reward);
  void Pause();
  void Play();
  void Restart();
  void Menu();
  void NextLevel();
  void LoadLast();
  void ResetPlayerData();
  void UpdateGoldLabel();
};
