#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Text.h"

// The on-screen message line: shows a text, holds it, fades it and hides itself.
class PopupInfo : public eng::Component {
 public:
  eng::Ref<eng::Text> label;
  float show_time = 2;
  float flash_time = 1;

  void Show(const std::string& text);
  eng::Routine cr_Show();
};
