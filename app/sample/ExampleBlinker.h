/*
 * Declares a component that switches another object on and off at intervals.
 */
#pragma once
#include "engine/core/Component.h"

class ExampleBlinker : public eng::Component {
 public:
  eng::Ref<eng::GameObject> target;
  float delay = 1;
  // Seconds between toggles, not toggles per second; delay is the wait before the first one.
  float rate = 0.5f;
  int toggles = 0;
  int stopAfter = 0;  // 0: never

  void start() override;
  void Toggle();
};
