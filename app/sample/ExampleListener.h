/*
 * Declares a component that subscribes to an ExampleTicker and records what it hears.
 */
#pragma once
#include "app/sample/ExampleTicker.h"

class ExampleListener : public eng::Component {
 public:
  eng::Ref<ExampleTicker> source;
  int heard = 0;
  int last = 0;

  void start() override;
  void onDestroy() override;
  void Heard(int value);
};
