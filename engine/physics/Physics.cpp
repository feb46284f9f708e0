/*
 * Static entry points for game code that look up the running module's world on each call and hand
 * the work to it. Without a world they fall back to no hit, an empty list, default gravity or no
 * action.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

namespace {
detail::World* world() {
  if (PhysicsModule* m = PhysicsModule::current()) return &m->world();
  // Set once and never reset, so the error is logged a single time per process, however many
  // queries miss.
  static bool told = false;
  if (!told) log::error("physics query with no running engine: nothing is hit");
  told = true;
  return nullptr;
}
}  // namespace

GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }

std::optional<RaycastHit> Physics::raycast(vec3 origin, vec3 direction, float maxDistance, LayerMask mask, QueryTriggers triggers) {
  detail::World* w = world();
  return w ? w->raycast(origin, direction, maxDistance, mask, triggers) : std::nullopt;
}

std::vector<RaycastHit> Physics::raycastAll(vec3 origin, vec3 direction, float maxDistance, LayerMask mask, QueryTriggers triggers) {
  detail::World* w = world();
  return w ? w->raycastAll(origin, direction, maxDistance, mask, triggers) : std::vector<RaycastHit>{};
}

std::vector<Collider*> Physics::overlapSphere(vec3 center, float radius, LayerMask mask, QueryTriggers triggers) {
  detail::World* w = world();
  return w ? w->overlapSphere(center, radius, mask, triggers) : std::vector<Collider*>{};
}

vec3 Physics::gravity() {
  detail::World* w = world();
  // A setGravity made with no world is dropped, so this default is still what comes back.
  return w ? w->gravity() : vec3(0, -9.81f, 0);
}

void Physics::setGravity(vec3 g) {
  if (detail::World* w = world()) w->setGravity(g);
}

std::optional<float> Physics::terrainHeight(vec3 point) {
  detail::World* w = world();
  // Negative infinity stands for both no world and no terrain, so heights of zero or below remain
  // valid results.
  const float h = w ? w->terrainHeight(point) : -kInfinity;
  return h > -kInfinity ? std::optional<float>(h) : std::nullopt;
}

void Physics::syncTransforms() {
  if (detail::World* w = world()) w->syncTransforms();
}

}  // namespace eng
