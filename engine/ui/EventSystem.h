#pragma once
// Routes the primary pointer to on-screen elements. One per scene: without a live one the
// UI takes no pointer input at all (UiModule::currentEventSystem() reads null).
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
