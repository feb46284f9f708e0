/*
 * Counts up in an endless routine, storing each count in the preferences and passing it to the
 * listeners of OnTick.
 */
#include "app/sample/ExampleTicker.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"

TIDEMAW_COMPONENT(ExampleTicker) {
  d.field("interval", &ExampleTicker::interval);
  d.field("count", &ExampleTicker::count);
  d.field("prefsKey", &ExampleTicker::prefsKey);
  d.routine("cr_Tick", &ExampleTicker::cr_Tick);
}

void ExampleTicker::start() { startRoutine("cr_Tick"); }

eng::Routine ExampleTicker::cr_Tick() {
  for (;;) {
    // The wait comes first, so the first tick falls one interval after the start.
    co_await eng::WaitSeconds{interval};
    ++count;
    // Stored before the event is raised, so a listener that reads the preference finds the new
    // count.
    eng::prefs().setInt(prefsKey, count);
    OnTick.raise(count);
  }
}
