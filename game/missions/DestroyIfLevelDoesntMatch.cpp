/*
 * Compares levelNumber with StaticData::MissionLevel once, at start, so a later level change
 * neither removes nor restores the object.
 */
#include "game/missions/DestroyIfLevelDoesntMatch.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "game/core/StaticData.h"

TIDEMAW_COMPONENT(DestroyIfLevelDoesntMatch) { d.field("levelNumber", &DestroyIfLevelDoesntMatch::levelNumber); }

void DestroyIfLevelDoesntMatch::start() {
  if (levelNumber != StaticData::MissionLevel) eng::destroy(gameObject());
}
