#pragma once
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Sprite.h"

// The menu scene's level menu: loads the saved progress, unlocks the mission buttons up to
// the highest open mission and starts the play scene at the one chosen.
class MenuController : public eng::Component {
 public:
  eng::Asset<eng::Sprite> lvl_opened;     // the highest open mission's button
  eng::Asset<eng::Sprite> lvl_completed;  // the buttons of the missions below it
  std::vector<eng::Ref<eng::Button>> lvl_buttons;  // button i starts mission i + 1
  bool openAllLevels = false;

  void awake() override;
  void OpenLevels();
  void LoadLevel(int lvl);
  void ClearData();

 private:
  void Style(int index, const eng::Asset<eng::Sprite>& look);
};
