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
// Deeper than this in a static obstacle, a body put there is taken out: more than a resting
// contact and the shapes' margins hold.
constexpr float kObstacleSkin = 0.04f;
// How far around a body put in an obstacle a clear place is looked for, in how many rings.
constexpr float kMostAside = 4.f;
constexpr int kAsideRings = 24;

// The nearest hit on walkable ground (static colliders, and kinematic bodies: a crocodile
// lying in the way is walked over), ignoring walls, triggers and dynamic bodies.
struct GroundSweep : btCollisionWorld::ClosestConvexResultCallback {
  const btCollisionObject* self;
  bool skipTerrain;  // terrains are met by sampling (terrainOffset)
  GroundSweep(const btCollisionObject* body, const btVector3& from, const btVector3& to, int group, int mask, bool noTerrain)
      : ClosestConvexResultCallback(from, to), self(body), skipTerrain(noTerrain) {
    m_collisionFilterGroup = group;
    m_collisionFilterMask = mask;
  }
  bool needsCollision(btBroadphaseProxy* p) const override {
    auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    const bool ground = o->getUserIndex() == kStaticSlot || (o->getUserIndex() == kBodySlot && o->isKinematicObject());
    if (skipTerrain && o->getCollisionShape()->getShapeType() == TERRAIN_SHAPE_PROXYTYPE) return false;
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

// What a shape at a trial pose is in: static colliders other than terrains, on layers it meets.
struct ObstacleProbe : btCollisionWorld::ContactResultCallback {
  float depth = 0;
  float top = -std::numeric_limits<float>::infinity();
  ObstacleProbe(int group, int mask) {
    m_collisionFilterGroup = group;
    m_collisionFilterMask = mask;
  }
  bool needsCollision(btBroadphaseProxy* p) const override {
    auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    return o->getUserIndex() == kStaticSlot && o->getCollisionShape()->getShapeType() != TERRAIN_SHAPE_PROXYTYPE &&
           ContactResultCallback::needsCollision(p);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1, int,
                           int) override {
    if (!(cp.getDistance() < 0)) return 0;
    depth = std::max(depth, -cp.getDistance());
    const btCollisionObject* o = w0->getCollisionObject()->getUserIndex() == kStaticSlot ? w0->getCollisionObject() : w1->getCollisionObject();
    btVector3 lo, hi;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
    top = std::max(top, float(hi.y()));
    return 0;
  }
};

// A terrain's surface height, with what every query shares worked out once.
struct Surface {
  TerrainSamples samples;
  vec3 origin, extent, centre;
  quat toWorld, toLocal;
  explicit Surface(const TerrainCollider& t) : samples(t.samples()) {
    const Transform& tr = t.transform();
    const vec3 scale = glm::abs(tr.lossyScale());
    origin = tr.position();
    extent = t.size * scale;
    centre = t.center * scale;
    toWorld = tr.rotation();
    toLocal = glm::inverse(toWorld);
  }
  // False off the terrain's extent.
  bool heightAt(vec3 p, float& h) const {
    const vec3 local = toLocal * (p - origin) - centre;
    if (!(local.x >= 0 && local.x <= extent.x && local.z >= 0 && local.z <= extent.z)) return false;
    const float u = extent.x > 0 ? local.x / extent.x * float(samples.columns - 1) : 0;
    const float v = extent.z > 0 ? local.z / extent.z * float(samples.rows - 1) : 0;
    h = (origin + toWorld * (vec3(local.x, samples.sample(u, v) * extent.y, local.z) + centre)).y;
    return true;
  }
};

// The vertical offset that sets a capsule (segment a-b, radius r; a sphere when a = b) on a
// terrain, within [-drop, rise]; NaN when none. The surface is sampled under the capsule's
// underside, each point against the capsule's lowest point straight above it: within a few
// millimetres of the heightfield's triangles, at a tenth of the cost of sweeping the shape
// over them. A point that would need more than `rise` is a wall, not ground.
float terrainOffset(const Surface& ground, vec3 a, vec3 b, float r, float rise, float drop) {
  const vec2 a2(a.x, a.z), ab2(b.x - a.x, b.z - a.z);
  const float len2 = glm::dot(ab2, ab2);
  const float step = std::clamp(r * 0.5f, 0.04f, 0.25f);
  const vec2 lo = glm::min(a2, a2 + ab2) - r, hi = glm::max(a2, a2 + ab2) + r;
  const int nx = std::min(64, int((hi.x - lo.x) / step) + 1), nz = std::min(64, int((hi.y - lo.y) / step) + 1);
  float best = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i <= nx; ++i) {
    for (int k = 0; k <= nz; ++k) {
      const vec2 q(lo.x + (hi.x - lo.x) * float(i) / float(nx), lo.y + (hi.y - lo.y) * float(k) / float(nz));
      // The axis point nearest the vertical line through q, and the capsule's bottom there.
      const float t = len2 > 0 ? std::clamp(glm::dot(q - a2, ab2) / len2, 0.f, 1.f) : 0.f;
      const vec3 c = a + (b - a) * t;
      const vec2 off = q - vec2(c.x, c.z);
      const float d2 = glm::dot(off, off);
      if (d2 >= r * r) continue;
      float h;
      if (!ground.heightAt({q.x, c.y, q.y}, h)) continue;
      const float need = h - (c.y - std::sqrt(r * r - d2));
      if (need > rise || need < -drop) continue;
      if (!(need <= best)) best = need;
    }
  }
  return best;
}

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
  auto take = [&best](float offset) {
    if (!(offset <= best)) best = offset;
  };
  auto meets = [&](const TerrainCollider& t) {
    const int layer = t.slot_ ? t.slot_->layer : 0;
    return (groupOf(layer) & maskOf(b.layer)) && (groupOf(b.layer) & maskOf(layer));
  };
  auto meetPart = [&](const btCollisionShape* part, const btTransform& pose) {
    if (!part->isConvex()) return;
    const int type = part->getShapeType();
    const bool round = type == CAPSULE_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE;
    if (round) {
      float r = 0;
      btVector3 half(0, 0, 0);
      if (type == SPHERE_SHAPE_PROXYTYPE) {
        r = static_cast<const btSphereShape*>(part)->getRadius();
      } else {
        auto* c = static_cast<const btCapsuleShape*>(part);
        r = c->getRadius();
        half[c->getUpAxis()] = c->getHalfHeight();
      }
      const vec3 a = gl(pose * -half), z = gl(pose * half);
      for (const TerrainCollider* t : terrains_) {
        if (meets(*t)) take(terrainOffset(Surface(*t), a, z, r, rise, drop));
      }
    }
    btTransform from = pose, to = pose;
    from.getOrigin() += btVector3(0, rise, 0);
    to.getOrigin() -= btVector3(0, drop, 0);
    GroundSweep hit(&body, from.getOrigin(), to.getOrigin(), group, mask, round);
    bt_->world.convexSweepTest(static_cast<const btConvexShape*>(part), from, to, hit);
    if (hit.hasHit()) take(rise - hit.m_closestHitFraction * (rise + drop));
  };
  if (shape->isCompound()) {
    auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i) meetPart(compound->getChildShape(i), at * compound->getChildTransform(i));
  } else {
    meetPart(shape, at);
  }
  return best;
}

bool World::followGround(BodySlot& b, vec3 from, quat fromRot, float vy) {
  if (b.children.empty()) return false;
  const btTransform& at = b.body->getWorldTransform();
  const vec3 to = objectPosition(b, at);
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
  shiftBody(b, vec3(0, dy, 0));
  return true;
}

bool World::liftOutOfGround(BodySlot& b) {
  if (b.children.empty()) return false;
  btVector3 lo, hi;
  b.body->getCollisionShape()->getAabb(b.body->getWorldTransform(), lo, hi);
  // The deepest a body resting across a walkable slope can reach into it.
  const float reach = 0.5f * std::hypot(hi.x() - lo.x(), hi.z() - lo.z());
  const bool aside = leaveObstacles(b);
  const float dy = groundOffset(b, reach * kWalkableSlope + kGap, 0);
  if (!(dy > kSkin)) return aside;
  shiftBody(b, vec3(0, dy, 0));
  return true;
}

// Left in a rock, the solver would take it out the shortest way, over several steps: through
// the rock's top, or for a small body in its lower half down through its foot, sunk in the
// terrain, into the ground.
bool World::leaveObstacles(BodySlot& b) {
  const btTransform at = b.body->getWorldTransform();
  float top = 0;
  if (!(obstacleDepth(b, at, &top) > kObstacleSkin)) return false;
  btVector3 lo, hi;
  b.body->getCollisionShape()->getAabb(at, lo, hi);
  auto clearAt = [&](vec3 by) {
    btTransform to = at;
    to.getOrigin() += bt(by);
    return !(obstacleDepth(b, to) > kObstacleSkin);
  };
  // Onto it: the walkable top met sweeping down from over what it is in, if clear there.
  float lift = std::numeric_limits<float>::infinity();
  const float dy = groundOffset(b, top - lo.y() + kGap, 0);
  if (dy > kSkin && clearAt(vec3(0, dy, 0))) lift = dy;
  // Beside it: the nearest clear place on rings around it, as high over the terrain as it is
  // here, unless climbing onto it is nearer.
  const vec3 centre = gl((lo + hi) * 0.5f);
  const float ground = surfaceUnder(centre);
  const float most = std::min(kMostAside, lift);
  const float step = std::max(std::clamp(0.25f * std::min(hi.x() - lo.x(), hi.z() - lo.z()), 0.05f, 0.25f), most / kAsideRings);
  for (int ring = 1; float(ring) * step <= most; ++ring) {
    const float d = float(ring) * step;
    const int n = std::clamp(int(std::ceil(2 * glm::pi<float>() * d / step)), 8, 32);
    for (int k = 0; k < n; ++k) {
      const float a = 2 * glm::pi<float>() * float(k) / float(n);
      vec3 by(d * std::cos(a), 0, d * std::sin(a));
      const float there = surfaceUnder(centre + by);
      if (std::isfinite(ground) && std::isfinite(there)) by.y = there - ground;
      if (clearAt(by)) {
        shiftBody(b, by);
        return true;
      }
    }
  }
  if (!std::isfinite(lift)) return false;
  shiftBody(b, vec3(0, lift, 0));
  return true;
}

float World::obstacleDepth(const BodySlot& b, const btTransform& at, float* top) const {
  ObstacleProbe found(int(groupOf(b.layer)), int(maskOf(b.layer)));
  btCollisionObject& probe = bt_->probe;
  // Part by part: a compound would make Bullet allocate an algorithm for each meeting.
  auto test = [&](btCollisionShape* part, const btTransform& pose) {
    if (!part->isConvex()) return;
    probe.setCollisionShape(part);
    probe.setWorldTransform(pose);
    bt_->world.contactTest(&probe, found);
  };
  btCollisionShape* shape = b.body->getCollisionShape();
  if (shape->isCompound()) {
    auto* compound = static_cast<btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i) test(compound->getChildShape(i), at * compound->getChildTransform(i));
  } else {
    test(shape, at);
  }
  if (top) *top = found.top;
  return found.depth;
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
  shiftBody(b, vec3(0, surface - lo.y(), 0));
  liftOutOfGround(b);
  return true;
}

void World::shiftBody(BodySlot& b, vec3 by) {
  btRigidBody& body = *b.body;
  btTransform moved = body.getWorldTransform();
  moved.getOrigin() += bt(by);
  body.setWorldTransform(moved);
  body.setInterpolationWorldTransform(moved);
  const btVector3 v = body.getLinearVelocity();
  if (v.y() < 0) body.setLinearVelocity(btVector3(v.x(), 0, v.z()));
  if (body.isInWorld() && !stepping_) bt_->world.updateSingleAabb(&body);
}

}  // namespace eng::detail
