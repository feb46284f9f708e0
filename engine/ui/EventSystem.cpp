/*
 * Adds each enabled event system to the UI module and takes it out when disabled; current() asks
 * the module, giving null without one.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/Describe.h"
#include "engine/ui/UiModule.h"

namespace eng {

TIDEMAW_COMPONENT(EventSystem) {}

EventSystem* EventSystem::current() {
  UiModule* m = UiModule::current();
  return m ? m->currentEventSystem() : nullptr;
}

void EventSystem::onEnable() {
  if (UiModule* m = UiModule::current()) m->addEventSystem(this);
}

void EventSystem::onDisable() {
  if (UiModule* m = UiModule::current()) m->removeEventSystem(this);
}

}  // namespace eng
