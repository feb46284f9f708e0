#pragma once
// Lets the desktop loop feed device events inside the frame: right after Input::beginFrame
// clears the last frame's edges and before any module (the UI first of all) reads them.
// Events fed before Engine::frame would lose their down/up edges. Headless runs set no pump.
#include <functional>

#include "engine/core/Module.h"

namespace eng {

class Engine;

class DesktopModule : public Module {
 public:
  explicit DesktopModule(Engine&) {}
  void beginFrame() override {
    if (pump) pump();
  }
  std::function<void()> pump;
};

}  // namespace eng
