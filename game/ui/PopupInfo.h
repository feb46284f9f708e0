#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiMath.h"

// The on-screen message line: shows a text, holds it, fades it and hides itself.
class PopupInfo : public eng::Component {
 public:
  eng::Ref<eng::Text> label;
  float show_time = 2;
  float flash_time = 1;

  void Show(const std::string& text);
  eng::Routine cr_Show();

  // Messages on screen now, with the screen area their text covers: world labels keep out of it.
  static const std::vector<eng::Ref<PopupInfo>>& Showing();
  bool TextArea(eng::ScreenRect& out) const;

  void onDisable() override;

 private:
  void Leave();
};
