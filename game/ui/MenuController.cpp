#include "game/ui/MenuController.h"

#include <algorithm>
#include <string>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"

TIDEMAW_COMPONENT(MenuController) {
  d.field("lvl_opened", &MenuController::lvl_opened);
  d.field("lvl_completed", &MenuController::lvl_completed);
  d.field("lvl_buttons", &MenuController::lvl_buttons);
  d.field("openAllLevels", &MenuController::openAllLevels);
  d.method("OpenLevels", &MenuController::OpenLevels);
  d.method("LoadLevel", &MenuController::LoadLevel);
  d.method("ClearData", &MenuController::ClearData);
}

void MenuController::awake() { StaticData::Init(); }

void MenuController::OpenLevels() {
  // Only the fifteen missions have buttons, whatever the highest level in memory says and
  // however many buttons the scene lists: nothing past either is touched.
  const int buttons = std::min(int(lvl_buttons.size()), StaticData::kMaxMission);
  const int highest = std::clamp(StaticData::HigestLevel, 1, StaticData::kMaxMission);
  const int completed = openAllLevels ? StaticData::kMaxMission : highest - 1;
  for (int i = 0; i < std::min(completed, buttons); ++i) Style(i, lvl_completed);
  if (highest - 1 < buttons) Style(highest - 1, lvl_opened);
}

void MenuController::Style(int index, const eng::Asset<eng::Sprite>& look) {
  eng::Button* b = lvl_buttons[std::size_t(index)].get();
  if (!b) {
    eng::log::warn(gameObject()->path() + ": MenuController.lvl_buttons[" + std::to_string(index) + "] is empty");
    return;
  }
  b->SetInteractable(true);
  auto* image = dynamic_cast<eng::Image*>(b->targetGraphic.get());
  if (!image) image = b->gameObject()->getComponent<eng::Image>();
  if (image) image->sprite = look;
}

void MenuController::LoadLevel(int lvl) {
  if (lvl < 1 || lvl > StaticData::kMaxMission) {
    eng::log::warn(gameObject()->path() + ": MenuController.LoadLevel(" + std::to_string(lvl) + ") is no mission of the menu; nothing loaded");
    return;
  }
  StaticData::MissionLevel = lvl;
  eng::Time::setTimeScale(1);
  eng::loadScene(MainConroller::kPlayScene);
}

void MenuController::ClearData() {
  // Forgotten in memory too, or the next save would write the old progress back; the menu
  // comes again so the buttons show the fresh state.
  StaticData::ResetProgress();
  eng::loadScene(MainConroller::kMenuScene);
}
