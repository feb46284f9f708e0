/*
 * Gives each StatType value a text name, spelled like its enumerator.
 */
#include "game/core/StatType.h"

#include "engine/core/Describe.h"

TIDEMAW_ENUM(StatType, {{"health", StatType::health},
                        {"energy", StatType::energy},
                        {"hunger", StatType::hunger},
                        {"water", StatType::water}});
