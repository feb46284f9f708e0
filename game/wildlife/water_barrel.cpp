/*
 * Takes a used barrel out of the scene for a time: Use clears the flag and starts a routine that
 * hides the barrel, waits, then shows it again.
 */
#include "game/wildlife/water_barrel.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/model/MeshPart.h"
#include "engine/physics/Collider.h"
#include "engine/ui/WorldRenderer.h"

TIDEMAW_COMPONENT(water_barrel) {
  d.field("time", &water_barrel::time);
  d.field("enable", &water_barrel::enable);
  d.field("global_water", &water_barrel::global_water);
  d.method("Use", &water_barrel::Use);
  d.routine("wait", &water_barrel::wait);
}

void water_barrel::Use() {
  enable = false;
  startRoutine(wait(), "wait");
}

// The tag changes too, so a lookup by "water" does not match a hidden barrel.
void water_barrel::SetPresent(bool on) {
  eng::GameObject* go = gameObject();
  for (auto* p : go->getComponentsInChildren<eng::MeshPart>(true)) p->setEnabled(on);
  for (auto* r : go->getComponentsInChildren<eng::WorldRenderer>(true)) r->setEnabled(on);
  for (auto* c : go->getComponentsInChildren<eng::Collider>(true)) c->setEnabled(on);
  go->setTag(on ? "water" : "Untagged");
}

// With time at 30 the barrel is gone for 30 seconds.
eng::Routine water_barrel::wait() {
  SetPresent(false);
  co_await eng::WaitSeconds{float(time)};
  SetPresent(true);
}
