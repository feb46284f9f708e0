/*
 * Remembers one animal found inside the object's own trigger volumes, and pushes the body when it
 * hits an object tagged "ally". The step scan runs only while isAlly is set and enemy is empty. An
 * animal leaving empties enemy, which lets the scan choose again.
 */
#include "game/herd/allyScript.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Random.h"
#include "game/player/PlayerController.h"

TIDEMAW_COMPONENT(allyScript) {
  d.field("isAlly", &allyScript::isAlly);
  d.field("pl", &allyScript::pl);
  d.field("enemy", &allyScript::enemy);
  d.field("startPos", &allyScript::startPos);
  d.field("changeStand", &allyScript::changeStand);
}

void allyScript::start() {
  if (PlayerController* p = PlayerController::Instance()) pl = p->gameObject();
  startPos = transform().position();
  changeStand = eng::random().value() < 0.5f;
}

void allyScript::onCollisionEnter(const eng::Collision& c) {
  if (!c.gameObject || c.gameObject->tag() != "ally") return;
  if (auto* rb = getComponent<eng::Rigidbody>()) rb->addForce(-c.impulse);
}

// "While a body stays inside": what its trigger volumes held at the last step.
void allyScript::fixedUpdate() {
  if (!isAlly || enemy) return;
  for (const auto& comp : gameObject()->components()) {
    auto* own = dynamic_cast<eng::Collider*>(comp.get());
    if (!own || !own->isTrigger || !own->isActiveAndEnabled()) continue;
    own->overlapping(inside_);
    for (eng::Collider* other : inside_) {
      // A collider may sit on a child of its body, so the tag is read from the rigidbody's object
      // when there is one.
      eng::GameObject* go = other->attachedRigidbody() ? other->attachedRigidbody()->gameObject() : other->gameObject();
      if (go->tag() == "Animal") {
        enemy = go;
        // The first animal found is kept, not the nearest; later steps return early while enemy is
        // set.
        return;
      }
    }
  }
}

void allyScript::onTriggerExit(eng::Collider* other) {
  if (!isAlly || !other) return;
  eng::GameObject* go = other->attachedRigidbody() ? other->attachedRigidbody()->gameObject() : other->gameObject();
  // This holds for whichever animal leaves, not just the remembered one; one still inside is found
  // again by the next scan.
  if (go->tag() == "Animal") enemy = nullptr;
}
