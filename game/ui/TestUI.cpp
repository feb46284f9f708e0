/*
 * Gives testers shortcuts to a level, gold, a win, cleared progress and full stats. Each operation
 * first asks allowed(), which logs a refusal when developer tools are off. It then works on
 * StaticData, on the live player, or on what it reaches through MainConroller; the ones that
 * change StaticData call its Init first.
 */
#include "game/ui/TestUI.h"

#include <string>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/missions/TaskController.h"
#include "game/player/PlayerController.h"
#include "game/ui/WinScreen.h"

TIDEMAW_COMPONENT(TestUI) {
  d.method("GetLvl", &TestUI::GetLvl);
  d.method("GetGold", &TestUI::GetGold);
  d.method("Win", &TestUI::Win);
  d.method("ClearData", &TestUI::ClearData);
  d.method("RefreshPlayer", &TestUI::RefreshPlayer);
}

namespace {

// The text in op only names the refused operation in the log; the answer is the same for all of
// them.
bool allowed(const eng::Component& c, const char* op) {
  if (eng::app().developmentTools()) return true;
  eng::log::warn(c.gameObject()->path() + ": TestUI." + op + " ignored: developer tools are off (a development build run with --dev)");
  return false;
}

void updateGold() {
  if (MainConroller* main = MainConroller::Instance.get()) main->UpdateGoldLabel();
}

}  // namespace

void TestUI::GetLvl() {
  if (!allowed(*this, "GetLvl")) return;
  StaticData::Init();
  // The level table ends at 30: a level past it would have no threshold and no herd places.
  if (StaticData::PlayerLevel >= StaticData::kMaxPlayerLevel) return;
  ++StaticData::PlayerLevel;
  StaticData::Save();
}

void TestUI::GetGold() {
  if (!allowed(*this, "GetGold")) return;
  StaticData::Init();
  StaticData::AddGold(1000);
  updateGold();
}

void TestUI::Win() {
  if (!allowed(*this, "Win")) return;
  MainConroller* main = MainConroller::Instance.get();
  WinScreen* screen = main ? main->win_screen.get() : nullptr;
  TaskController* tasks = main ? main->task_controller.get() : nullptr;
  // Each lookup passes a null on to the next, so the one check below covers a missing controller,
  // screen or mission.
  Task* task = tasks ? tasks->Current_task() : nullptr;
  if (!screen || !task) {
    eng::log::warn(gameObject()->path() + ": TestUI.Win: no win screen or no running mission");
    return;
  }
  // Takes the running mission's reward but does not itself mark the mission as done.
  screen->Show(task->reward);
}

void TestUI::ClearData() {
  if (!allowed(*this, "ClearData")) return;
  StaticData::Init();
  StaticData::LoadDefault();
  // Called after the reset, so whatever the menu reads from StaticData is already the default.
  if (MainConroller* main = MainConroller::Instance.get()) main->Menu();
}

void TestUI::RefreshPlayer() {
  if (!allowed(*this, "RefreshPlayer")) return;
  PlayerController* player = PlayerController::Instance();
  if (!player || !player->stats) return;
  // The table is walked for its stat types alone; the level is not used, and each current value is
  // set to that stat's own maximum.
  for (const auto& [type, level] : StaticData::StatLevels) {
    (void)level;
    player->stats->SetCurrentValue(type, player->stats->GetMaxValue(type));
  }
}
