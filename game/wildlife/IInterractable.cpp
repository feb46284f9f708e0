/*
 * Decides whether a stored interactable can be acted on right now.
 */
#include "game/wildlife/IInterractable.h"

#include "engine/core/GameObject.h"

bool InterractableRef::usable() const {
  eng::Component* c = mb_.get();
  return c && c->gameObject() && c->gameObject()->activeInHierarchy();
}
