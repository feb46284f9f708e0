/*
 * Loads the prefab named in the scene data when the object wakes and instantiates it there.
 */
#include "game/ui/DevPanel.h"

#include "engine/core/Asset.h"
#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/platform/Application.h"

TIDEMAW_COMPONENT(DevPanel) { d.field("prefab", &DevPanel::prefab); }

void DevPanel::awake() {
  if (!eng::app().developmentTools() || prefab.empty()) return;
  std::string error;
  const eng::Asset<eng::Prefab> panel = eng::AssetKind<eng::Prefab>::load(prefab, error);
  // A prefab that fails to load costs one warning with the object's path; the scene goes on
  // without the panel.
  if (!panel) {
    eng::log::warn(gameObject()->path() + ": DevPanel: " + error);
    return;
  }
  eng::instantiate(panel, gameObject());
}
