/*
 * Shows one message line, fades it out and switches its own object off. While a line is up it
 * stands in a shared list, which floating labels read to keep out of its way. Show enters it
 * there; the end of the routine or a disable takes it out.
 */
#include "game/ui/PopupInfo.h"

#include <algorithm>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/UiRect.h"

TIDEMAW_COMPONENT(PopupInfo) {
  d.field("label", &PopupInfo::label);
  d.field("show_time", &PopupInfo::show_time);
  d.field("flash_time", &PopupInfo::flash_time);
  d.method("Show", &PopupInfo::Show);
  d.routine("cr_Show", &PopupInfo::cr_Show);
}

namespace {
std::vector<eng::Ref<PopupInfo>> g_showing;
}

const std::vector<eng::Ref<PopupInfo>>& PopupInfo::Showing() {
  // Destroyed lines are dropped before the list is handed out, so callers can use the entries
  // unchecked.
  std::erase_if(g_showing, [](const eng::Ref<PopupInfo>& r) { return !r; });
  return g_showing;
}

void PopupInfo::Leave() {
  std::erase_if(g_showing, [this](const eng::Ref<PopupInfo>& r) { return !r || r.get() == this; });
}

void PopupInfo::onDisable() { Leave(); }

// The label's text, centred in its rect as the message line lays it out.
bool PopupInfo::TextArea(eng::ScreenRect& out) const {
  const eng::Text* l = label.get();
  if (!l || !l->isActiveAndEnabled() || l->text.empty() || l->color.a <= 0) return false;
  const auto* rect = l->getComponent<eng::UiRect>();
  if (!rect) return false;
  const eng::ScreenRect r = rect->screenRect();
  // Measured text is in layout units: a rect laid out 40 high and drawn 80 px high doubles it, so
  // a text 100 wide takes 200 px, starting 50 px into a 300 px rect.
  const float scale = rect->sizeDelta.y > 0 ? r.h / rect->sizeDelta.y : 1;
  const eng::vec2 size = eng::measureText(l->text, float(l->fontSize)) * scale;
  out = {r.x + (r.w - std::min(size.x, r.w)) * 0.5f, r.y, std::min(size.x, r.w), r.h};
  return true;
}

void PopupInfo::Show(const std::string& text) {
  gameObject()->setActive(true);
  // A line shown again while still up moves to the end of the list instead of standing in it
  // twice.
  Leave();
  g_showing.emplace_back(this);
  // An earlier message's countdown would otherwise go on and switch the new one off early.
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
  // The countdown starts only after a wait of the same length: with show_time 3 and flash_time 1
  // the line stands opaque for 5 seconds and fades during the sixth.
  float t = show_time;
  co_await eng::WaitSeconds{show_time};
  while (t > 0) {
    co_await eng::NextFrame{};
    t -= eng::Time::deltaTime();
    // Opaque until the last flash_time seconds of the count-down.
    const float alpha = flash_time > 0 ? t / flash_time : (t > 0 ? 1.f : 0.f);
    if (eng::Text* l = label.get()) l->color = eng::Color{1, 1, 1, std::clamp(alpha, 0.f, 1.f)};
  }
  Leave();
  gameObject()->setActive(false);
}
