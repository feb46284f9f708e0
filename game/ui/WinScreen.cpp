#include "game/ui/WinScreen.h"

#include <string>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/core/MainConroller.h"
#include "game/core/Sounder.h"

TIDEMAW_COMPONENT(WinScreen) {
  d.field("money", &WinScreen::money);
  d.field("anim", &WinScreen::anim);
  d.field("money_anim_time", &WinScreen::money_anim_time);
  d.field("reward", &WinScreen::reward);
  d.method("Show", &WinScreen::Show);
  d.method("AE_ShowMoney", &WinScreen::AE_ShowMoney);
  d.routine("cr_MoneyTick", &WinScreen::cr_MoneyTick);
}

void WinScreen::Show(int reward_) {
  if (MainConroller* mc = MainConroller::Instance.get()) mc->Pause();
  else eng::Time::setTimeScale(0);  // shown without a play scene controller (a test, a tool)
  gameObject()->setActive(true);
  if (Sounder::Instance) Sounder::Instance->Play("event");
  reward = reward_;
  ShowMoney(0);  // not the last screen's figure while the animation leads in
  if (eng::Animator* a = anim.get()) {
    a->play("WinScreen");
  } else {
    // Without its animation nothing would ever start the count: show the sum at once.
    eng::log::warn(gameObject()->path() + ": WinScreen has no animator (anim); the reward is shown without counting");
    ShowMoney(reward);
  }
}

void WinScreen::AE_ShowMoney() {
  stopRoutine("cr_MoneyTick");  // an event fired twice restarts the count, never runs two
  startRoutine("cr_MoneyTick");
}

eng::Routine WinScreen::cr_MoneyTick() {
  for (float t = 0; t < money_anim_time; t += eng::Time::unscaledDeltaTime()) {
    ShowMoney(int(t / money_anim_time * float(reward)));
    co_await eng::NextFrame{};
  }
  ShowMoney(reward);
}

void WinScreen::ShowMoney(int value) {
  if (eng::Text* m = money.get()) m->SetText(std::to_string(value));
}
