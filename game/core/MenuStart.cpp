/*
 * Runs the menu's continue and quit buttons and labels the first with the highest open mission.
 */
#include "game/core/MenuStart.h"

#include <string>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"

TIDEMAW_COMPONENT(MenuStart) {
  d.field("continue_label", &MenuStart::continue_label);
  d.method("Continue", &MenuStart::Continue);
  d.method("Quit", &MenuStart::Quit);
}

void MenuStart::start() {
  StaticData::Init();
  if (continue_label) continue_label->SetText("Continue: mission " + std::to_string(StaticData::HigestLevel));
}

void MenuStart::Continue() {
  // Does nothing once progress is loaded, so pressing this before start() still reads the stored
  // mission.
  StaticData::Init();
  StaticData::MissionLevel = StaticData::HigestLevel;
  // Time scale outlives a scene change.
  eng::Time::setTimeScale(1);
  eng::loadScene(MainConroller::kPlayScene);
}

void MenuStart::Quit() { eng::app().requestQuit(); }
