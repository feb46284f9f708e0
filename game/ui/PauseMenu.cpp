/*
 * Switches the pause screen on and off and passes restart, menu and quit on to the game. Open
 * takes the time hold and Resume releases it, each guarded by IsOpen so a repeated call does
 * nothing. Restart and Menu drop the hold before handing over.
 */
#include "game/ui/PauseMenu.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Application.h"
#include "game/core/MainConroller.h"
#include "game/core/Sounder.h"
#include "game/ui/SettingsScreen.h"

TIDEMAW_COMPONENT(PauseMenu) {
  d.field("panel", &PauseMenu::panel);
  d.field("page", &PauseMenu::page);
  d.field("settings", &PauseMenu::settings);
  d.method("Open", &PauseMenu::Open);
  d.method("Resume", &PauseMenu::Resume);
  d.method("Restart", &PauseMenu::Restart);
  d.method("Settings", &PauseMenu::Settings);
  d.method("Menu", &PauseMenu::Menu);
  d.method("Quit", &PauseMenu::Quit);
}

namespace {
void clickSound() {
  if (Sounder* s = Sounder::Instance.get()) s->PlayButtonSound();
}
}  // namespace

bool PauseMenu::IsOpen() const { return panel && panel->activeSelf(); }

void PauseMenu::Open() {
  if (IsOpen()) return;
  clickSound();
  hold_.hold();
  if (panel) panel->setActive(true);
  if (page) page->setActive(true);
  // Resume hides only the panel, so a menu closed from the settings would come back without its
  // buttons if both parts were not reset here.
  if (settings) settings->setActive(false);
}

void PauseMenu::Resume() {
  if (!IsOpen()) return;
  clickSound();
  if (panel) panel->setActive(false);
  hold_.release();
}

void PauseMenu::Restart() {
  clickSound();
  hold_ = {};
  if (MainConroller* main = MainConroller::Instance.get()) main->Restart();
}

void PauseMenu::Settings() {
  clickSound();
  if (page) page->setActive(false);
  if (settings) {
    // The screen's own Open is preferred; an object without that component is just switched on.
    if (auto* screen = settings->getComponent<SettingsScreen>()) screen->Open();
    else settings->setActive(true);
  }
}

void PauseMenu::Menu() {
  clickSound();
  hold_ = {};
  if (MainConroller* main = MainConroller::Instance.get()) main->Menu();
}

void PauseMenu::Quit() { eng::app().requestQuit(); }
