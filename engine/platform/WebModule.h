#pragma once
// Owns the engine's Web and hands its finished downloads to their callbacks at the start of
// each frame, before input-driven game code runs.
#include "engine/core/Module.h"
#include "engine/platform/Web.h"

namespace eng {

class WebModule : public Module {
 public:
  explicit WebModule(Engine& engine);
  Web& web() { return web_; }
  void beginFrame() override { web_.deliver(); }

 private:
  Web web_;
};

// The live engine's downloads (main thread). Throws std::logic_error without an engine.
Web& web();

}  // namespace eng
