/*
 * Simulates a pointer click by queuing a press and a release in UiModule and stepping the
 * simulation after each.
 */
#include "engine/ui/UiClick.h"

#include "engine/core/Log.h"
#include "engine/core/Simulation.h"
#include "engine/ui/UiModule.h"

namespace eng::ui {

bool centreOf(Simulation& sim, std::string_view path, vec2& out) {
  UiModule* m = sim.engine().module<UiModule>();
  GameObject* go = sim.find(path);
  UiFrame f;
  if (!m || !go || !m->frameOf(go, f)) return false;
  // The local origin is the pivot, so the middle comes from min and max: (0,0) to (100,40) gives
  // (50,20).
  out = f.toScreen.apply((f.min + f.max) * 0.5f);
  return true;
}

GameObject* tap(Simulation& sim, vec2 screen) {
  UiModule* m = sim.engine().module<UiModule>();
  if (!m) return nullptr;
  // lastClicked() may still hold an earlier click; only a changed count proves this tap landed.
  const uint64_t before = m->clickCount();
  m->injectPointer(true, screen);
  sim.step(1);
  m->injectPointer(false, screen);
  sim.step(1);
  return m->clickCount() != before ? m->lastClicked() : nullptr;
}

GameObject* click(Simulation& sim, std::string_view path) {
  vec2 centre;
  if (!centreOf(sim, path, centre)) {
    log::error("ui::click: no on-screen element at \"" + std::string(path) + "\"");
    return nullptr;
  }
  return tap(sim, centre);
}

}  // namespace eng::ui
