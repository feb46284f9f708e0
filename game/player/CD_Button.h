#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

// An action button that locks itself for a cooldown after each press, with a shrinking fill.
class CD_Button : public eng::Component {
 public:
  eng::Ref<eng::Button> button;
  eng::Ref<eng::Image> fill;
  float time = 0;

  void Init(float cd);
  void StartCD();
  eng::Routine cr_Timer();
  bool Ready() const;

 private:
  void ShowOverlay(bool on);
  void Unlock();
  bool cooling_ = false;
};
