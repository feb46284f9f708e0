#pragma once
// Marks an on-screen panel (a mission box, a banner) that floating labels must not show over:
// while it is shown, a label over its rect steps aside as it does for a message line.
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/UiMath.h"

class PopupKeepOut : public eng::Component {
 public:
  static const std::vector<eng::Ref<PopupKeepOut>>& Active();
  eng::ScreenRect Area() const;  // its object's rect on screen

  void onEnable() override;
  void onDisable() override;
};
