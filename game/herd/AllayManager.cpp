/*
 * Moves the listed objects onto one start point 1.3 seconds after the routine begins.
 */
#include "game/herd/AllayManager.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"

TIDEMAW_COMPONENT(AllayManager) {
  d.field("allys", &AllayManager::allys);
  d.field("StartPos", &AllayManager::StartPos);
  d.routine("death", &AllayManager::death);
}

eng::Routine AllayManager::death() {
  co_await eng::WaitSeconds{1.3f};
  if (!StartPos) co_return;
  // Read once, so every object gets the same point even if StartPos moves with one.
  const eng::vec3 at = StartPos->position();
  for (const eng::Ref<eng::GameObject>& a : allys) {
    if (a) a->transform().setPosition(at);
  }
}
