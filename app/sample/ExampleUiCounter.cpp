/*
 * Tap and SetLevel are registered by name beside the fields, and each widget reference is checked
 * before use, so any of them may be left unset.
 */
#include "app/sample/ExampleUiCounter.h"

#include <algorithm>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/ui/UiModule.h"

TIDEMAW_COMPONENT(ExampleUiCounter) {
  d.field("label", &ExampleUiCounter::label);
  d.field("meter", &ExampleUiCounter::meter);
  d.field("badge", &ExampleUiCounter::badge);
  d.field("levelLabel", &ExampleUiCounter::levelLabel);
  d.field("taps", &ExampleUiCounter::taps);
  d.field("tapsToFill", &ExampleUiCounter::tapsToFill);
  d.field("worldTaps", &ExampleUiCounter::worldTaps);
  d.method("Tap", &ExampleUiCounter::Tap);
  d.method("SetLevel", &ExampleUiCounter::SetLevel);
}

void ExampleUiCounter::update() {
  if (eng::UiModule::current()->worldPointerDown()) ++worldTaps;
}

void ExampleUiCounter::Tap(int amount) {
  taps += amount;
  if (label) label->text = "Taps: " + std::to_string(taps);
  // The divisor is at least 1, so a tapsToFill of 0 cannot divide by zero, and the fill stops at
  // full: with tapsToFill 4, 3 taps give 0.75 and 6 give 1.
  if (meter) meter->fillAmount = std::min(1.0f, float(taps) / float(std::max(tapsToFill, 1)));
  if (badge) badge->setActive(true);
}

void ExampleUiCounter::SetLevel(float level) {
  if (levelLabel) levelLabel->text = "Level: " + std::to_string(int(level));
}
