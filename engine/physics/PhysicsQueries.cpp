// Ray casts and overlap queries. They skip trigger colliders unless asked, and filter by the
// caller's layer mask alone: the collision matrix is for pairs of bodies, not for queries.
#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsWorld.h"

namespace eng::detail {

namespace {

// Far enough for any scene; Bullet needs a finite ray end.
constexpr float kLongestRay = 1e5f;

// The object's group bits are tested against the caller's mask: a group of 16 passes a mask of 17
// and fails a mask of 1. The object's own filter mask is not consulted.
bool wanted(const btBroadphaseProxy* p, uint32_t mask, QueryTriggers triggers) {
  auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
  if (!(uint32_t(p->m_collisionFilterGroup) & mask)) return false;
  return triggers == QueryTriggers::Collide || o->getUserIndex() != kTriggerSlot;
}

// For a convex child of a compound, Bullet passes the child's index in the triangle field; for a
// mesh the same field holds the triangle. A lone convex shape brings no shape info, hence -1. The
// info is only lent for the callback, so the number is copied out there.
int childOf(const btCollisionWorld::LocalRayResult& r) { return r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1; }

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  uint32_t mask;
  QueryTriggers triggers;
  int child = -1;
  ClosestRay(const btVector3& from, const btVector3& to, uint32_t m, QueryTriggers t)
      : ClosestRayResultCallback(from, to), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* p) const override { return wanted(p, mask, triggers); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // Bullet hands this callback no hit farther than the nearest so far, so the last child written
    // belongs to the object the base class keeps.
    child = childOf(r);
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

struct AllRays : btCollisionWorld::AllHitsRayResultCallback {
  uint32_t mask;
  QueryTriggers triggers;
  btAlignedObjectArray<int> children;
  AllRays(const btVector3& from, const btVector3& to, uint32_t m, QueryTriggers t)
      : AllHitsRayResultCallback(from, to), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* p) const override { return wanted(p, mask, triggers); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // Pushed once per hit, as the base class does with its own arrays, so that children[i] and
    // m_collisionObjects[i] speak of the same hit.
    children.push_back(childOf(r));
    return AllHitsRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

// Collects the colliders a probe touches. A collider is added once for each contact point, so the
// list can hold repeats, which the caller has to remove.
struct Overlap : btCollisionWorld::ContactResultCallback {
  const World& world;
  const btCollisionObject* probe;
  uint32_t mask;
  QueryTriggers triggers;
  std::vector<ColliderSlot*> found;
  Overlap(const World& w, const btCollisionObject* p, uint32_t m, QueryTriggers t) : world(w), probe(p), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* p) const override { return wanted(p, mask, triggers); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0, const btCollisionObjectWrapper* w1, int,
                           int i1) override {
    // Bullet also reports points where the shapes are close but still apart; a positive distance
    // is such a gap.
    if (cp.getDistance() > 0) return 0;
    // Bullet may pass the probe as either of the two objects, so the other one is picked together
    // with its own child index.
    const bool probeFirst = w0->getCollisionObject() == probe;
    ColliderSlot* s = world.colliderOf(probeFirst ? w1->getCollisionObject() : w0->getCollisionObject(), probeFirst ? i1 : i0);
    if (s && s->collider) found.push_back(s);
    return 0;
  }
};

// The ray's end, or false when there is no ray to cast.
bool rayEnds(vec3 origin, vec3& dir, float& maxDistance) {
  // An infinite distance is let through here and shortened below; NaN has to be tested by name,
  // since it would pass the <= comparison.
  if (!finite(origin) || !finite(dir) || std::isnan(maxDistance) || maxDistance <= 0) return false;
  const float len = glm::length(dir);
  if (!(len > 0)) return false;
  // With a unit direction, maxDistance is a true length: (0, -2, 0) with a distance of 10 ends 10
  // below the origin, not 20. Both arguments are changed in place for the caller.
  dir /= len;
  maxDistance = std::min(maxDistance, kLongestRay);
  return true;
}

RaycastHit hitOf(ColliderSlot* s, vec3 point, vec3 normal, float distance) {
  RaycastHit h;
  h.point = point;
  const float n = glm::length(normal);
  // A normal of zero length cannot be scaled to one, so up is given instead.
  h.normal = n > 0 ? normal / n : vec3(0, 1, 0);
  h.distance = distance;
  h.collider = s->collider;
  h.rigidbody = s->body ? s->body->rb : nullptr;
  return h;
}

}  // namespace

// Only the nearest hit is looked at: if its slot has no collider, the answer is empty, even when
// something else lies behind it.
std::optional<RaycastHit> World::raycast(vec3 origin, vec3 dir, float maxDistance, uint32_t mask, QueryTriggers triggers) {
  if (!rayEnds(origin, dir, maxDistance)) return std::nullopt;
  flush();
  const btVector3 from = bt(origin), to = bt(origin + dir * maxDistance);
  ClosestRay r(from, to, mask, triggers);
  bt_->world.rayTest(from, to, r);
  if (!r.hasHit()) return std::nullopt;
  ColliderSlot* s = colliderOf(r.m_collisionObject, r.child);
  if (!s || !s->collider) return std::nullopt;
  // The fraction is of the ray as cast, so it is multiplied by the shortened maxDistance: 0.25 of
  // a ray of 40 is a distance of 10.
  return hitOf(s, gl(r.m_hitPointWorld), gl(r.m_hitNormalWorld), r.m_closestHitFraction * maxDistance);
}

std::vector<RaycastHit> World::raycastAll(vec3 origin, vec3 dir, float maxDistance, uint32_t mask, QueryTriggers triggers) {
  std::vector<RaycastHit> out;
  if (!rayEnds(origin, dir, maxDistance)) return out;
  flush();
  const btVector3 from = bt(origin), to = bt(origin + dir * maxDistance);
  AllRays r(from, to, mask, triggers);
  bt_->world.rayTest(from, to, r);
  std::vector<std::pair<ColliderSlot*, RaycastHit>> hits;
  for (int i = 0; i < r.m_collisionObjects.size(); ++i) {
    ColliderSlot* s = colliderOf(r.m_collisionObjects[i], r.children[i]);
    if (s && s->collider) hits.emplace_back(s, hitOf(s, gl(r.m_hitPointWorld[i]), gl(r.m_hitNormalWorld[i]), r.m_hitFractions[i] * maxDistance));
  }
  // Nearest first; a collider hit more than once (a mesh) counts at its nearest hit.
  std::sort(hits.begin(), hits.end(), [](const auto& x, const auto& y) {
    // Equal distances fall back on the serial, which keeps the order from depending on how Bullet
    // reported the hits.
    return x.second.distance != y.second.distance ? x.second.distance < y.second.distance : x.first->serial < y.first->serial;
  });
  // The hits are sorted by now, so the first one met for a collider is its nearest: a mesh hit at
  // 3 and 7 with a box at 5 gives the mesh at 3, then the box.
  std::vector<const ColliderSlot*> seen;
  for (auto& [s, h] : hits) {
    if (std::find(seen.begin(), seen.end(), s) != seen.end()) continue;
    seen.push_back(s);
    out.push_back(h);
  }
  return out;
}

std::vector<Collider*> World::overlapSphere(vec3 center, float radius, uint32_t mask, QueryTriggers triggers) {
  std::vector<Collider*> out;
  if (!finite(center) || !std::isfinite(radius) || radius <= 0) return out;
  flush();
  btSphereShape shape(radius);
  // The probe is never added to the world; it and its shape live on the stack, and the object
  // holds just a pointer to the shape, so both must last through contactTest.
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(center)));
  Overlap q(*this, &probe, mask, triggers);
  bt_->world.contactTest(&probe, q);
  // std::unique removes only neighbours, so the sort must come first to bring a collider's repeats
  // together; it also gives the result an order by serial.
  std::sort(q.found.begin(), q.found.end(), [](const ColliderSlot* x, const ColliderSlot* y) { return x->serial < y->serial; });
  q.found.erase(std::unique(q.found.begin(), q.found.end()), q.found.end());
  for (ColliderSlot* s : q.found) out.push_back(s->collider);
  return out;
}

}  // namespace eng::detail
