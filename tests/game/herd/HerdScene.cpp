/*
 * Reads the on-screen message for the herd tests, as empty text when none is showing.
 */
#include "tests/game/herd/HerdScene.h"

#include "engine/ui/Text.h"

namespace herdtest {

std::string HerdScene::message() const {
  eng::GameObject* go = sim->find("Canvas/Message");
  if (!go || !go->activeInHierarchy()) return "";
  auto* t = go->getComponent<eng::Text>();
  return t ? t->text : "";
}

}  // namespace herdtest
