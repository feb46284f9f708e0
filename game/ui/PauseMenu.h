#pragma once
#include "engine/core/Component.h"
#include "engine/core/TimeScaleHold.h"

// The pause menu (Escape, pad Start, the pause button): resume, restart, settings, menu, quit.
// Game time stops while it is up and the scale it found comes back on resume, so a pause
// opened over a paused tutorial or an open in-game menu leaves them paused.
class PauseMenu : public eng::Component {
 public:
  eng::Ref<eng::GameObject> panel;     // the whole screen
  eng::Ref<eng::GameObject> page;      // its buttons, hidden while the settings show
  eng::Ref<eng::GameObject> settings;  // the settings screen

  void Open();
  void Resume();
  void Restart();
  void Settings();
  void Menu();
  void Quit();
  bool IsOpen() const;

 private:
  eng::TimeScaleHold hold_;
};
