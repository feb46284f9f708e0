#include "game/player/CD_Button.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"

TIDEMAW_COMPONENT(CD_Button) {
  d.field("button", &CD_Button::button);
  d.field("fill", &CD_Button::fill);
  d.field("time", &CD_Button::time);
  d.method("Init", &CD_Button::Init);
  d.method("StartCD", &CD_Button::StartCD);
  d.routine("cr_Timer", &CD_Button::cr_Timer);
}

void CD_Button::Init(float cd) { time = cd; }

bool CD_Button::Ready() const { return !cooling_; }

// The overlay is shown by its object's active flag, like every HUD element; an overlay that
// sits on this object (or above it) is switched by its image instead, so hiding it cannot
// switch this component off mid-cooldown.
void CD_Button::ShowOverlay(bool on) {
  eng::Image* img = fill.get();
  if (!img) return;
  eng::GameObject* go = img->gameObject();
  if (go == gameObject() || gameObject()->isChildOf(go)) {
    img->setEnabled(on);
  } else {
    go->setActive(on);
  }
}

void CD_Button::StartCD() {
  cooling_ = true;
  if (button) button->interactable = false;
  ShowOverlay(true);
  if (fill) fill->fillAmount = 1;
  stopRoutine("cr_Timer");
  if (!startRoutine(cr_Timer(), "cr_Timer")) Unlock();  // not live: nothing would ever unlock it
}

eng::Routine CD_Button::cr_Timer() {
  float remaining = time;
  // Game time: a paused game holds the cooldown.
  while (remaining > 0) {
    co_await eng::NextFrame{};
    remaining -= eng::Time::deltaTime();
    if (fill && time > 0) fill->fillAmount = remaining / time;
  }
  Unlock();
}

void CD_Button::Unlock() {
  cooling_ = false;
  if (button) button->interactable = true;
  ShowOverlay(false);
}
