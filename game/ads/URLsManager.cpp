/*
 * Opens the two stored addresses through Links, from one holder kept across scene loads.
 */
#include "game/ads/URLsManager.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/ads/Links.h"

TIDEMAW_COMPONENT(URLsManager) {
  d.field("gameURL", &URLsManager::gameURL);
  d.field("freeGamesURL", &URLsManager::freeGamesURL);
  d.method("OpenGameURL", &URLsManager::OpenGameURL);
  d.method("OpenFreeGamesURL", &URLsManager::OpenFreeGamesURL);
}

void URLsManager::awake() {
  if (!instance) {
    eng::keepAcrossLoads(gameObject());
    instance = this;
  } else if (instance.get() != this) {
    // The whole object goes, not just this component, and instance still points at the first
    // holder.
    eng::destroy(gameObject());
  }
}

void URLsManager::OpenGameURL() {
  eng::log::info("GameURL");
  Links::Open(gameURL);
}

void URLsManager::OpenFreeGamesURL() {
  eng::log::info("FreeGamesURL");
  Links::Open(freeGamesURL);
}
