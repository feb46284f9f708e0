/*
 * Counts shown up from 0 to reward once an animation event calls AE_ShowMoney(). That method
 * starts cr_Count by its registered name, so the two strings must match.
 */
#include "app/sample/ExampleAnimCountUp.h"

#include "engine/core/Describe.h"
#include "engine/core/Time.h"

TIDEMAW_COMPONENT(ExampleAnimCountUp) {
  d.field("reward", &ExampleAnimCountUp::reward);
  d.field("duration", &ExampleAnimCountUp::duration);
  d.field("shown", &ExampleAnimCountUp::shown);
  d.method("AE_ShowMoney", &ExampleAnimCountUp::AE_ShowMoney);
  d.routine("cr_Count", &ExampleAnimCountUp::cr_Count);
}

void ExampleAnimCountUp::AE_ShowMoney() { startRoutine("cr_Count"); }

eng::Routine ExampleAnimCountUp::cr_Count() {
  for (float t = 0; t < duration; t += eng::Time::unscaledDeltaTime()) {
    // With the defaults, t = 0.25 gives 0.25 / 0.5 * 100 = 50; int() drops any fraction.
    shown = int(t / duration * float(reward));
    co_await eng::NextFrame{};
  }
  // The loop's last value falls short of reward, so the exact amount is set here. With a duration
  // of 0 this is the only step, and nothing is divided by it.
  shown = reward;
}
