#pragma once
// Routes the mouse and every finger to on-screen elements, each on its own (UiModule does the
// routing while one is live). One per scene: without a live one the UI takes no pointer input
// at all (UiModule::currentEventSystem() reads null).
#include "engine/core/Component.h"

namespace eng {

class EventSystem : public Component {
 public:
  // The scene's current one, or null.
  static EventSystem* current();
  void onEnable() override;
  void onDisable() override;
};

}  // namespace eng
