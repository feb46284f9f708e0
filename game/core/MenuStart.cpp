#include "game/core/MenuStart.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"

TIDEMAW_COMPONENT(MenuStart) {
  d.method("Play", &MenuStart::Play);
  d.method("Quit", &MenuStart::Quit);
}

void MenuStart::Play() {
  StaticData::Init();
  StaticData::MissionLevel = kFirstMission;
  eng::loadScene(MainConroller::kPlayScene);
  eng::Time::setTimeScale(1);
}

void MenuStart::Quit() { eng::app().requestQuit(); }
