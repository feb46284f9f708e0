/*
 * Opens and closes a two-page window, holding game time in between. Opening lands on the
 * statistics page, whichever page was up at the last close.
 */
#include "game/ui/GameMenu.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "game/core/Sounder.h"

TIDEMAW_COMPONENT(GameMenu) {
  d.field("window", &GameMenu::window);
  d.field("statistics", &GameMenu::statistics);
  d.field("upgrades", &GameMenu::upgrades);
  d.method("Open", &GameMenu::Open);
  d.method("Close", &GameMenu::Close);
  d.method("ShowStatistics", &GameMenu::ShowStatistics);
  d.method("ShowUpgrades", &GameMenu::ShowUpgrades);
}

namespace {
void click() {
  if (Sounder* s = Sounder::Instance.get()) s->PlayButtonSound();
}
}  // namespace

bool GameMenu::IsOpen() const { return window && window->activeSelf(); }

void GameMenu::Open() {
  click();
  if (window) window->setActive(true);
  hold_.hold();
  ShowStatistics();
}

void GameMenu::Close() {
  click();
  if (window) window->setActive(false);
  hold_.release();
}

// The other page goes off before this one shows, and ShowUpgrades mirrors it, so the two pages
// never stand over each other. Either page may be unset.
void GameMenu::ShowStatistics() {
  if (upgrades) upgrades->gameObject()->setActive(false);
  if (statistics) statistics->Show();
}

void GameMenu::ShowUpgrades() {
  if (statistics) statistics->gameObject()->setActive(false);
  if (upgrades) upgrades->Show();
}
