// Dynamic bodies moved by code (the player's and the animals' walks translate their objects)
// follow the ground they walk over, and the safety net for one found under a terrain.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng::detail {

namespace {

// Steepest ground a move climbs or descends: steeper than any bank of our terrains (28°).
constexpr float kWalkableSlope = 1.19f;   // tan 50°
constexpr float kWalkableNormal = 0.64f;  // cos 50°: a hit on anything steeper is a wall
// A body resting on the ground sits about this deep in it: nearer than this, it is on it.
constexpr float kSkin = 0.005f;
// Beyond the slope, what a move may still climb or drop (the ground's own unevenness).
constexpr float kGap = 0.02f;
// A longer move in one step is a teleport, not a walk.
constexpr float kLongestWalk = 1.f;
// A body rising faster than this was sent up (a jump): it is not pulled down to the ground.
constexpr float kRising = 0.5f;

// The nearest hit on walkable ground (static colliders, and kinematic bodies: a crocodile
// lying in the way is walked over), ignoring walls, triggers and dynamic bodies.
struct GroundSweep : btCollisionWorld::ClosestConvexResultCallback {
  const btCollisionObject* self;
  GroundSweep(const btCollisionObject* body, const btVector3& from, const btVector3& to, int group, int mask)
      : ClosestConvexResultCallback(from, to), self(body) {
    m_collisionFilterGroup = group;
    m_collisionFilterMask = mask;
  }
  bool needsCollision(btBroadphaseProxy* p) const override {
    auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    const bool ground = o->getUserIndex() == kStaticSlot || (o->getUserIndex() == kBodySlot && o->isKinematicObject());
    return ground && o != self && ConvexResultCallback::needsCollision(p);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    // Bullet reports a triangle's hit even when it is farther than the nearest so far.
    if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (!(std::fabs(n.y()) >= kWalkableNormal * n.length())) return m_closestHitFraction;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

float turnAngle(quat from, quat to) {
  const float a = glm::angle(glm::normalize(to * glm::inverse(from)));
  return std::isfinite(a) ? std::min(a, 2 * glm::pi<float>() - a) : 0;
}

}  // namespace

float World::groundOffset(const BodySlot& b, float rise, float drop) const {
  const btRigidBody& body = *b.body;
  const btTransform& at = body.getWorldTransform();
  const btCollisionShape* shape = body.getCollisionShape();
  const int group = int(groupOf(b.layer)), mask = int(maskOf(b.layer));
  float best = std::numeric_limits<float>::quiet_NaN();
  auto sweep = [&](const btCollisionShape* part, const btTransform& pose) {
    if (!part->isConvex()) return;
    btTransform from = pose, to = pose;
    from.getOrigin() += btVector3(0, rise, 0);
    to.getOrigin() -= btVector3(0, drop, 0);
    GroundSweep hit(&body, from.getOrigin(), to.getOrigin(), group, mask);
    bt_->world.convexSweepTest(static_cast<const btConvexShape*>(part), from, to, hit);
    if (!hit.hasHit()) return;
    const float offset = rise - hit.m_closestHitFraction * (rise + drop);
    if (!(offset <= best)) best = offset;
  };
  if (shape->isCompound()) {
    auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i) sweep(compound->getChildShape(i), at * compound->getChildTransform(i));
  } else {
    sweep(shape, at);
  }
  return best;
}

bool World::followGround(BodySlot& b, vec3 from, quat fromRot, float vy) {
  if (b.children.empty()) return false;
  const btTransform& at = b.body->getWorldTransform();
  const vec3 to = gl(at.getOrigin());
  btVector3 lo, hi;
  b.body->getCollisionShape()->getAabb(at, lo, hi);
  // The way along the ground: the origin's travel and the swing of the body's ends in a turn.
  const float reach = 0.5f * std::hypot(hi.x() - lo.x(), hi.z() - lo.z());
  const float run = std::hypot(to.x - from.x, to.z - from.z) + reach * turnAngle(fromRot, gl(at.getRotation()));
  if (!(run > 0) || !std::isfinite(run)) return false;
  // Put somewhere new, it is only lifted out of the ground it was put into; it falls from
  // where it was put.
  if (run > kLongestWalk) return liftOutOfGround(b);
  const float reachable = run * kWalkableSlope + kGap;
  const float dy = groundOffset(b, reachable, vy <= kRising ? reachable : 0.f);
  if (!(std::fabs(dy) > kSkin)) return false;  // none met, or as close as resting holds it
  shiftBody(b, dy);
  return true;
}

bool World::liftOutOfGround(BodySlot& b) {
  if (b.children.empty()) return false;
  btVector3 lo, hi;
  b.body->getCollisionShape()->getAabb(b.body->getWorldTransform(), lo, hi);
  // The deepest a body resting across a walkable slope can reach into it.
  const float reach = 0.5f * std::hypot(hi.x() - lo.x(), hi.z() - lo.z());
  const float dy = groundOffset(b, reach * kWalkableSlope + kGap, 0);
  if (!(dy > kSkin)) return false;
  shiftBody(b, dy);
  return true;
}

bool World::keepAboveTerrain(BodySlot& b) {
  if (terrains_.empty() || b.children.empty()) return false;
  btRigidBody& body = *b.body;
  btVector3 lo, hi;
  body.getCollisionShape()->getAabb(body.getWorldTransform(), lo, hi);
  const vec3 centre = gl((lo + hi) * 0.5f);
  float surface = -std::numeric_limits<float>::infinity();
  for (const TerrainCollider* t : terrains_) {
    if (t->covers(centre)) surface = std::max(surface, t->heightAt(centre));
  }
  // Resting or walking on the ground, a body's centre is above it by at least its smallest
  // half size; under it, the body went through, which only a fault does.
  if (!(centre.y < surface)) return false;
  if (!b.warnedUnderground) {
    b.warnedUnderground = true;
    log::warn(b.rb->gameObject()->path() + ": Rigidbody: found under the terrain at (" + std::to_string(centre.x) + ", " +
              std::to_string(centre.y) + ", " + std::to_string(centre.z) + "); put back on it");
  }
  // Its bottom to the surface under its centre, then onto the ground under all of it.
  shiftBody(b, surface - lo.y());
  liftOutOfGround(b);
  return true;
}

void World::shiftBody(BodySlot& b, float dy) {
  btRigidBody& body = *b.body;
  btTransform moved = body.getWorldTransform();
  moved.getOrigin() += btVector3(0, dy, 0);
  body.setWorldTransform(moved);
  body.setInterpolationWorldTransform(moved);
  const btVector3 v = body.getLinearVelocity();
  if (v.y() < 0) body.setLinearVelocity(btVector3(v.x(), 0, v.z()));
  if (body.isInWorld() && !stepping_) bt_->world.updateSingleAabb(&body);
}

}  // namespace eng::detail
