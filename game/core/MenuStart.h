#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

// The menu scene's other buttons: carry on with the highest open mission (also the Return
// key), or leave the game. The level menu itself is MenuController's.
class MenuStart : public eng::Component {
 public:
  eng::Ref<eng::Text> continue_label;  // shows which mission Continue starts

  void start() override;
  void Continue();
  void Quit();
};
