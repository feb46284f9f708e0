#include "game/player/InterractableSercher.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

TIDEMAW_COMPONENT(InterractableSercher) {}

void InterractableSercher::Init(std::function<void(IInterractable*)> onEnter,
                                std::function<void(IInterractable*)> onExit) {
  inside_.reserve(kRoom);
  if (onEnter) OnObjectEnter.add(std::move(onEnter));
  if (onExit) OnObjectExit.add(std::move(onExit));
}

namespace {
// The interactable sits on the object of the body that entered; a collider on a child part
// of that body reports for the body's object.
IInterractable* interactableOf(eng::Collider* other) {
  if (!other) return nullptr;
  if (auto* i = other->gameObject()->getComponent<IInterractable>()) return i;
  eng::Rigidbody* rb = other->attachedRigidbody();
  if (rb && rb->gameObject() != other->gameObject()) return rb->gameObject()->getComponent<IInterractable>();
  return nullptr;
}
}  // namespace

void InterractableSercher::onTriggerEnter(eng::Collider* other) {
  if (IInterractable* i = interactableOf(other)) OnObjectEnter.raise(i);
}

// A thing with several colliders has left only when the last of them has: one leaving while
// another stays inside is no exit.
bool InterractableSercher::StillInside(const IInterractable* i, const eng::Collider* leaving) const {
  for (const auto& comp : gameObject()->components()) {
    const auto* reach = dynamic_cast<const eng::Collider*>(comp.get());
    if (!reach || !reach->isTrigger) continue;
    reach->overlapping(inside_);
    for (eng::Collider* c : inside_) {
      if (c != leaving && interactableOf(c) == i) return true;
    }
  }
  return false;
}

void InterractableSercher::onTriggerExit(eng::Collider* other) {
  IInterractable* i = interactableOf(other);
  if (i && !StillInside(i, other)) OnObjectExit.raise(i);
}
