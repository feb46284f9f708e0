#include "game/ui/PopupInfo.h"

#include <algorithm>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

TIDEMAW_COMPONENT(PopupInfo) {
  d.field("label", &PopupInfo::label);
  d.field("show_time", &PopupInfo::show_time);
  d.field("flash_time", &PopupInfo::flash_time);
  d.method("Show", &PopupInfo::Show);
  d.routine("cr_Show", &PopupInfo::cr_Show);
}

void PopupInfo::Show(const std::string& text) {
  gameObject()->setActive(true);
  stopAllRoutines();
  if (eng::Text* l = label.get()) {
    l->text = text;
  } else {
    eng::log::warn(gameObject()->path() + ": PopupInfo has no label; \"" + text + "\" not shown");
  }
  startRoutine(cr_Show(), "cr_Show");
}

eng::Routine PopupInfo::cr_Show() {
  if (eng::Text* l = label.get()) l->color = eng::Color{1, 1, 1, 1};
  float t = show_time;
  co_await eng::WaitSeconds{show_time};
  while (t > 0) {
    co_await eng::NextFrame{};
    t -= eng::Time::deltaTime();
    // Opaque until the last flash_time seconds of the count-down.
    const float alpha = flash_time > 0 ? t / flash_time : (t > 0 ? 1.f : 0.f);
    if (eng::Text* l = label.get()) l->color = eng::Color{1, 1, 1, std::clamp(alpha, 0.f, 1.f)};
  }
  gameObject()->setActive(false);
}
