#pragma once
// Saved progress for play-scene tests: the store holds "TutorialCompleted" = 1, the controls
// card seen and the rate dialog answered "Never" (with first-start values for the other keys when it has none yet),
// so the play scene goes straight into the game, time running. Call with the engine made, before the scene loads; progress a
// test has already set in memory is kept.
#include "engine/platform/Prefs.h"
#include "game/core/StaticData.h"

namespace test {

inline void completeTutorial() {
  eng::Prefs& p = eng::prefs();
  if (!p.hasKey("GoldCurrent")) {
    for (const char* key : {"GoldCurrent", "GoldTotal", "ChildCount", "AllyCount"}) p.setInt(key, 0);
    for (const char* key : {"PlayerLevel", "HigestLevel", "HealthLevel", "EnergyLevel", "HungerLevel", "WaterLevel"})
      p.setInt(key, 1);
  }
  p.setInt("TutorialCompleted", 1);
  p.setInt("RateUsChoice", 3);  // "Never": no rating question over the win screen either
  p.setInt("ControlsShown", 1);  // nor the controls card
  p.save();
  StaticData::TutorialCompleted = true;
}

}  // namespace test
