/*
 * Keeps the sphere collider off while the timer runs, and forgets the held references when an
 * object with one of three tags leaves.
 */
#include "game/herd/neutralToAlly.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

TIDEMAW_COMPONENT(neutralToAlly) {
  d.field("btnGetAlly", &neutralToAlly::btnGetAlly);
  d.field("ally", &neutralToAlly::ally);
  d.field("allyLover", &neutralToAlly::allyLover);
  d.field("misObj", &neutralToAlly::misObj);
  d.field("timer", &neutralToAlly::timer);
  d.method("GetOverHere", &neutralToAlly::GetOverHere);
}

void neutralToAlly::update() {
  auto* sphere = getComponent<eng::SphereCollider>();
  if (timer > 0) {
    // The timer may end below zero, and the collider returns one update later: with 0.05 left and
    // a 0.1 step it becomes -0.05, and the next update enables it.
    timer -= eng::Time::deltaTime();
    if (sphere && sphere->enabled()) sphere->setEnabled(false);
  } else if (sphere && !sphere->enabled()) {
    sphere->setEnabled(true);
  }
}

void neutralToAlly::onTriggerEnter(eng::Collider*) {}

void neutralToAlly::onTriggerExit(eng::Collider* other) {
  if (!other) return;
  const eng::GameObject* go = other->attachedRigidbody() ? other->attachedRigidbody()->gameObject() : other->gameObject();
  const std::string& tag = go->tag();
  if (tag != "neutral" && tag != "ally" && tag != "misGiver") return;
  // The references are cleared together, whichever tag left, so the hidden button has no old
  // target behind it.
  misObj = nullptr;
  ally = nullptr;
  allyLover = nullptr;
  if (btnGetAlly) btnGetAlly->setActive(false);
}
