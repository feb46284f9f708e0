#pragma once
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Text.h"

// The mission-won screen. Show stops game time and plays the screen's "WinScreen" animation,
// whose event (AE_ShowMoney) starts counting the reward up on real frame time, so the count
// runs while the game stands still. Nothing hides it: the next scene load replaces it.
class WinScreen : public eng::Component {
 public:
  eng::Ref<eng::Text> money;
  eng::Ref<eng::Animator> anim;
  float money_anim_time = 1;  // real seconds
  int reward = 0;

  void Show(int reward);
  void AE_ShowMoney();
  eng::Routine cr_MoneyTick();

 private:
  void ShowMoney(int value);
};
