#include "engine/ui/MenuNavigator.h"

#include <cmath>
#include <limits>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiModule.h"

namespace eng {

TIDEMAW_COMPONENT(MenuNavigator) {
  d.field("focusFrame", &MenuNavigator::focusFrame);
  d.field("first", &MenuNavigator::first);
  d.field("upButton", &MenuNavigator::upButton);
  d.field("downButton", &MenuNavigator::downButton);
  d.field("leftButton", &MenuNavigator::leftButton);
  d.field("rightButton", &MenuNavigator::rightButton);
  d.field("submitButton", &MenuNavigator::submitButton);
  d.field("sliderStep", &MenuNavigator::sliderStep);
}

namespace {

vec2 centre(const Selectable& s) {
  auto* r = s.getComponent<UiRect>();
  if (!r) return {0, 0};
  const ScreenRect sr = r->screenRect();
  return {sr.x + sr.w * 0.5f, sr.y + sr.h * 0.5f};
}

}  // namespace

bool MenuNavigator::reachable(const Selectable& s) const {
  UiModule* ui = UiModule::current();
  // An element under a navigator of its own (a settings screen inside a menu) is that one's.
  return s.isActiveAndEnabled() && s.interactable && s.getComponent<UiRect>() &&
         s.getComponentInParent<MenuNavigator>() == this && ui && ui->wouldReceivePointer(s);
}

void MenuNavigator::onEnable() { focused_ = nullptr; }

void MenuNavigator::focus(Selectable* s) {
  focused_ = s;
  UiRect* frame = focusFrame.get();
  if (!frame) return;
  if (!s) {
    frame->gameObject()->setActive(false);
    return;
  }
  // A child stretched a little past the element's edges, drawn last: over its label too.
  GameObject* go = frame->gameObject();
  if (go->parent() != s->gameObject()) go->setParent(s->gameObject(), false);
  go->setSiblingIndex(int(s->gameObject()->childCount()) - 1);
  frame->anchorMin = {0, 0};
  frame->anchorMax = {1, 1};
  frame->sizeDelta = {12, 12};
  frame->setAnchoredPosition({0, 0});
  go->setActive(true);
}

void MenuNavigator::move(vec2 direction) {
  Selectable* from = focused_.get();
  const vec2 at = from ? centre(*from) : vec2(0, 0);
  // Within 45 degrees of the direction first, else anywhere ahead; straight ahead beats off
  // to the side.
  for (bool cone : {true, false}) {
    Selectable* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Selectable* s : gameObject()->getComponentsInChildren<Selectable>()) {
      if (s == from || !reachable(*s)) continue;
      const vec2 d = centre(*s) - at;
      const float along = d.x * direction.x + d.y * direction.y;
      const float across = std::fabs(d.x * direction.y - d.y * direction.x);
      if (along <= 1 || (cone && across > along)) continue;
      const float score = along + 2 * across;
      if (score < bestScore) {
        bestScore = score;
        best = s;
      }
    }
    if (best) {
      focus(best);
      return;
    }
  }
}

void MenuNavigator::update() {
  Selectable* f = focused_.get();
  if (!f || !reachable(*f)) {
    // Nothing focused (just opened, or the focus went away): the first, else the top left.
    Selectable* pick = first && reachable(*first) ? first.get() : nullptr;
    if (!pick) {
      float best = std::numeric_limits<float>::max();
      for (Selectable* s : gameObject()->getComponentsInChildren<Selectable>()) {
        if (!reachable(*s)) continue;
        const vec2 c = centre(*s);
        if (c.y * 4 + c.x < best) {
          best = c.y * 4 + c.x;
          pick = s;
        }
      }
    }
    // Nothing reachable (covered by another menu): keep the focus for when it comes back.
    if (!pick) return;
    focus(pick);
    f = pick;
  }
  const Input& in = input();
  auto* slider = dynamic_cast<Slider*>(f);
  if (in.buttonDown(upButton)) move({0, -1});  // screen pixels: +y is down
  else if (in.buttonDown(downButton)) move({0, 1});
  else if (in.buttonDown(leftButton)) {
    if (slider) slider->setValue(slider->value - sliderStep * (slider->maxValue - slider->minValue));
    else move({-1, 0});
  } else if (in.buttonDown(rightButton)) {
    if (slider) slider->setValue(slider->value + sliderStep * (slider->maxValue - slider->minValue));
    else move({1, 0});
  } else if (in.buttonDown(submitButton)) {
    auto* button = dynamic_cast<Button*>(f);
    UiModule* ui = UiModule::current();
    if (button && ui && ui->takeShortcut(submitButton, Time::frameCount())) button->Press();
  }
}

}  // namespace eng
