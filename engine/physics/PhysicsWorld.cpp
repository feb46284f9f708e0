#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsShapes.h"

namespace eng::detail {

namespace {

// A near body goes far this much beyond a focus's radius, and comes back within the radius:
// one standing at the edge does not go out and in every step.
constexpr float kFarMargin = 4;
// A far body on the ground follows the ground down by up to this much a step (walking down a
// slope); a larger drop is a fall.
constexpr float kFarSnap = 0.3f;
constexpr float kFarFriction = 0.6f;  // as between any two colliders

// Bullet multiplies the two sides' friction: this gives 0.6 between any two of our colliders,
// enough to hold a body on a 30° slope.
constexpr float kFriction = 0.7746f;

int clampLayer(int layer) { return layer >= 0 && layer < Layers::kCount ? layer : 0; }

btTransform pose(vec3 p, quat q) { return btTransform(bt(q), bt(p)); }

// Bullet scales velocity by (1 - d)^dt each step; this d makes that 1 / (1 + drag * dt).
float dampingFor(float drag, float dt) {
  if (!(drag > 0) || !(dt > 0)) return 0;
  if (!std::isfinite(drag)) return 1;
  return std::clamp(1.f - std::pow(1.f + drag * dt, -1.f / dt), 0.f, 1.f);
}

// Pose of `child` in the space of its ancestor `top` (unscaled, as Bullet holds bodies),
// from local values only, so the same hierarchy always gives the same bits.
void relativePose(const GameObject& child, const GameObject& top, vec3& p, quat& q) {
  p = vec3(0);
  q = quat(1, 0, 0, 0);
  const GameObject* g = &child;
  for (; g && g != &top; g = g->parent()) {
    const Transform& t = g->transform();
    p = t.localPosition() + t.localRotation() * (g == &child ? p : t.localScale() * p);
    q = t.localRotation() * q;
  }
  p *= top.transform().lossyScale();
}

std::string where(const Component& c) { return c.gameObject()->path() + ": " + c.kindName(); }

template <class Slot>
void insertBySerial(std::vector<std::unique_ptr<Slot>>& v, std::unique_ptr<Slot> s) {
  if (v.empty() || v.back()->serial < s->serial) {
    v.push_back(std::move(s));
    return;
  }
  auto at = std::lower_bound(v.begin(), v.end(), s->serial, [](const std::unique_ptr<Slot>& x, uint64_t k) { return x->serial < k; });
  v.insert(at, std::move(s));
}

// Takes a record out of a prepared list, moving the last one into its place.
template <class Slot>
std::unique_ptr<Slot> takePrepared(std::vector<std::unique_ptr<Slot>>& v, Slot* s) {
  const std::size_t i = s->preparedIndex;
  std::unique_ptr<Slot> out = std::move(v[i]);
  if (i + 1 != v.size()) {
    v[i] = std::move(v.back());
    v[i]->preparedIndex = i;
  }
  v.pop_back();
  return out;
}

// Room for every record that may come into the lists: adding a prepared one never grows them.
template <class T>
void makeRoom(std::vector<T>& v, std::size_t need) {
  if (v.capacity() < need) v.reserve(std::max(need, 2 * v.capacity()));
}

}  // namespace

World::World(const Layers& layers) : layers_(layers) { reset(); }

World::~World() {
  releaseProxies(true);
  bt_.reset();
  for (auto* list : {&colliders_, &preparedColliders_}) {
    for (auto& s : *list) {
      if (s->collider) s->collider->slot_ = nullptr;
      if (s->parkedBy) s->parkedBy->parked_ = nullptr;
    }
  }
  for (auto* list : {&bodies_, &preparedBodies_}) {
    for (auto& b : *list) {
      if (b->rb) b->rb->slot_ = nullptr;
      if (b->parkedBy) b->parkedBy->parked_ = nullptr;
    }
  }
}

void World::reset() {
  releaseProxies(true);
  bt_.reset();
  pendingColliders_.clear();
  pendingBodies_.clear();
  compact();
  for (auto& b : bodies_) {
    b->body.reset();
    b->compound.reset();
    b->parts.clear();
    b->children.clear();
    b->shaped = false;
    b->riders.clear();
    b->dirty = false;
    if (b->rb) markDirty(*b);
  }
  for (auto& s : colliders_) {
    s->object.reset();
    s->inWorld = false;
    s->body = nullptr;
    s->dirty = false;
    if (s->collider) markDirty(*s);
  }
  bt_ = std::make_unique<Bullet>();
  bt_->world.setGravity(bt(gravity_));
  dirty_ = true;
  reserveStep();
  // Records waiting for an add get their proxies in the new world.
  for (auto* list : {&colliders_, &preparedColliders_}) {
    for (auto& s : *list) {
      if (s->parkedBy && (s->parkedBy->isTrigger || !hasBodyAbove(*s->parkedBy))) keepProxy(*s, s->parkedBy->transform().position());
    }
  }
  for (auto* list : {&bodies_, &preparedBodies_}) {
    for (auto& b : *list) {
      if (b->parkedBy) keepProxy(*b, b->parkedBy->transform().position());
    }
  }
}

void World::setGravity(vec3 g) {
  if (!finite(g)) return;
  gravity_ = g;
  bt_->world.setGravity(bt(g));
  for (auto& b : bodies_) {
    if (b->rb && b->body && !b->kinematic && b->gravity) {
      b->body->setGravity(bt(g));
      b->body->activate(true);
    }
  }
}

// ---- registration ---------------------------------------------------------------------------

void World::prepare(Collider* c) {
  if (c->slot_ || c->parked_) return;
  auto s = std::make_unique<ColliderSlot>();
  s->dirty = false;
  // The shape the first add would build; one with a problem is left to that add, which tells it.
  const ShapeDesc d = c->shapeDesc();
  const vec3 scale = c->transform().lossyScale();
  std::string problem;
  if (auto built = buildShape(*c, d, scale, problem); built && problem.empty()) {
    s->desc = d;
    s->scale = scale;
    s->built = std::move(built);
  }
  s->parkedBy = c;
  c->parked_ = s.get();
  if (c->isTrigger || !hasBodyAbove(*c)) {
    keepProxy(*s, c->transform().position());
    s->object.room();
  }
  s->preparedIndex = preparedColliders_.size();
  preparedColliders_.push_back(std::move(s));
  const std::size_t all = colliders_.size() + preparedColliders_.size();
  makeRoom(colliders_, all);
  makeRoom(pendingColliders_, all);
  // Pairs: room for one a collider, which a scene of bodies resting on the ground and
  // animals in triggers does not outgrow (past it, the lists grow as before).
  for (auto* pairs : {&overlaps_, &overlapsNext_, &touching_, &touchingNext_, &kept_, &merged_}) makeRoom(*pairs, all);
  makeRoom(touches_, all);
  // Events are only the step's new contacts and exits: a quarter of that.
  makeRoom(events_, all / 4 + 16);
  makeRoom(delivering_, all / 4 + 16);
}

void World::prepare(Rigidbody* rb) {
  if (rb->slot_ || rb->parked_) return;
  auto b = std::make_unique<BodySlot>();
  b->dirty = false;
  std::size_t colliders = 0;
  rb->gameObject()->visit([&](GameObject* g) {
    for (const auto& comp : g->components()) colliders += dynamic_cast<const Collider*>(comp.get()) != nullptr;
  });
  b->parts.reserve(colliders);
  b->children.reserve(colliders);
  b->riders.reserve(colliders);
  b->parkedBy = rb;
  rb->parked_ = b.get();
  keepProxy(*b, rb->transform().position());
  b->body.room();
  b->preparedIndex = preparedBodies_.size();
  preparedBodies_.push_back(std::move(b));
  makeRoom(bodies_, bodies_.size() + preparedBodies_.size());
  makeRoom(pendingBodies_, bodies_.size() + preparedBodies_.size());
  makeRoom(near_, bodies_.size() + preparedBodies_.size());
}

void World::forget(Collider* c) {
  ColliderSlot* s = c->parked_;
  if (!s) return;
  c->parked_ = nullptr;
  s->parkedBy = nullptr;
  if (s->serial == 0) {
    bt_->broadphase.release(s->proxy, &bt_->dispatcher);
    takePrepared(preparedColliders_, s);
    return;
  }
  s->built.reset();
  ++deadSlots_;
}

void World::forget(Rigidbody* rb) {
  BodySlot* b = rb->parked_;
  if (!b) return;
  rb->parked_ = nullptr;
  b->parkedBy = nullptr;
  if (b->serial == 0) {
    bt_->broadphase.release(b->proxy, &bt_->dispatcher);
    takePrepared(preparedBodies_, b);
    return;
  }
  ++deadSlots_;
}

void World::add(Collider* c) {
  if (c->slot_) return;
  if (!c->serial_) c->serial_ = nextSerial_++;
  ++c->epoch_;
  if (ColliderSlot* s = c->parked_) {
    c->parked_ = nullptr;
    s->parkedBy = nullptr;
    s->collider = c;
    c->slot_ = s;
    if (s->serial == 0) {  // prepared: into the list at its serial
      s->serial = c->serial_;
      insertBySerial(colliders_, takePrepared(preparedColliders_, s));
    }
    markDirty(*s);
    return;
  }
  auto s = std::make_unique<ColliderSlot>();
  s->collider = c;
  s->serial = c->serial_;
  c->slot_ = s.get();
  s->dirty = false;
  markDirty(*s);
  insertBySerial(colliders_, std::move(s));
}

void World::remove(Collider* c) {
  ColliderSlot* s = c->slot_;
  if (!s) return;
  BodySlot* body = s->trigger ? nullptr : s->body;
  const bool wasStatic = s->inWorld && !s->trigger;
  takeOut(*s);
  s->collider = nullptr;
  c->slot_ = nullptr;
  // Kept, shape and all, for when it comes back (a pooled object switched on again).
  s->parkedBy = c;
  c->parked_ = s;
  dropPairs(s->serial);
  // At once, so a query right after no longer sees the shape.
  if (body && body->rb) rebuildBody(*body);
  if (wasStatic) wakeAll();
}

void World::add(Rigidbody* rb) {
  if (rb->slot_) return;
  if (!rb->serial_) rb->serial_ = nextSerial_++;
  if (BodySlot* p = rb->parked_) {
    rb->parked_ = nullptr;
    p->parkedBy = nullptr;
    p->rb = rb;
    rb->slot_ = p;
    if (p->serial == 0) {
      p->serial = rb->serial_;
      insertBySerial(bodies_, takePrepared(preparedBodies_, p));
    }
    markDirty(*p);
  } else {
    auto b = std::make_unique<BodySlot>();
    b->rb = rb;
    b->serial = rb->serial_;
    rb->slot_ = b.get();
    b->dirty = false;
    markDirty(*b);
    insertBySerial(bodies_, std::move(b));
  }
  updateNear(*rb->slot_);
  rb->slot_->xf = &rb->transform();
  rateChanged(rb);
  // Colliders below it may now move with it.
  rb->gameObject()->visit([this](GameObject* g) {
    for (const auto& comp : g->components()) {
      if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->slot_) markDirty(*c->slot_);
    }
  });
}

void World::remove(Rigidbody* rb) {
  BodySlot* b = rb->slot_;
  if (!b) return;
  teardownBody(*b);
  for (ColliderSlot* p : b->parts) {
    p->body = nullptr;
    markDirty(*p);
  }
  b->parts.clear();
  for (ColliderSlot* t : b->riders) {
    t->body = nullptr;
    markDirty(*t);
  }
  b->riders.clear();
  b->rb = nullptr;
  rb->slot_ = nullptr;
  b->parkedBy = rb;
  rb->parked_ = b;
  updateNear(*b);
  dirty_ = true;
}

void World::markDirty(ColliderSlot& s) {
  dirty_ = true;
  if (s.dirty) return;
  s.dirty = true;
  pendingColliders_.push_back(&s);
}

void World::markDirty(BodySlot& b) {
  dirty_ = true;
  if (b.dirty) return;
  b.dirty = true;
  pendingBodies_.push_back(&b);
}

void World::attach(ColliderSlot& s, BodySlot* b) {
  if (s.body) std::erase(s.body->riders, &s);
  s.body = b;
  if (b && s.trigger) b->riders.push_back(&s);
}

void World::compact() {
  releaseProxies(false);
  deadSlots_ = 0;
  placedStale_ = true;  // placed_ may point at slots swept here
  std::erase_if(colliders_, [](const std::unique_ptr<ColliderSlot>& s) { return !s->collider && !s->parkedBy; });
  std::erase_if(bodies_, [](const std::unique_ptr<BodySlot>& b) { return !b->rb && !b->parkedBy; });
}

void World::dropPairs(uint64_t serial) {
  auto involves = [serial](const Pair& p) { return p.a == serial || p.b == serial; };
  std::erase_if(overlaps_, involves);
  std::erase_if(touching_, involves);
}

void World::wakeAll() {
  for (auto& b : bodies_) {
    if (b->body && !b->kinematic) b->body->activate(true);
  }
}

bool World::sleeping(const Rigidbody* rb) const {
  const BodySlot* b = rb->slot_;
  return b && b->body && !b->kinematic && !b->far && !b->body->isActive();
}

void World::addFocus(const PhysicsFocus* f) {
  if (std::find(foci_.begin(), foci_.end(), f) == foci_.end()) foci_.push_back(f);
}

void World::removeFocus(const PhysicsFocus* f) { std::erase(foci_, f); }

Rigidbody* World::attachedBody(const Collider* c) const {
  const ColliderSlot* s = c->slot_;
  if (!s) return nullptr;
  const BodySlot* b = s->dirty ? attachmentFor(c) : s->body;
  return b ? b->rb : nullptr;
}

// A pair's serials are its colliders' own while both are registered (pairs go with either).
void World::overlapping(const Collider* c, std::vector<Collider*>& out) const {
  out.clear();
  if (!c->slot_) return;
  const uint64_t k = c->serial_;
  for (const auto* list : {&overlaps_, &touching_}) {
    for (const Pair& p : *list) {
      if (p.a == k) out.push_back(p.cb);
      if (p.b == k) out.push_back(p.ca);
    }
  }
  auto bySerial = [](const Collider* x, const Collider* y) { return x->serial_ < y->serial_; };
  std::sort(out.begin(), out.end(), bySerial);
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

int World::bodyCount() const {
  int n = 0;
  for (auto& b : bodies_) n += b->rb && b->body;
  return n;
}

int World::awakeCount() const {
  int n = 0;
  for (auto& b : bodies_) n += b->rb && b->body && !b->kinematic && !b->far && b->body->isActive();
  return n;
}

int World::simplifiedCount() const {
  int n = 0;
  for (auto& b : bodies_) n += b->rb && b->body && b->far;
  return n;
}

int World::colliderCount(bool triggers) const {
  int n = 0;
  for (auto& s : colliders_) n += s->collider && s->built && s->trigger == triggers;
  return n;
}

// ---- building ------------------------------------------------------------------------------

BodySlot* World::attachmentFor(const Collider* c) const {
  for (const GameObject* g = c->gameObject(); g; g = g->parent()) {
    for (const auto& comp : g->components()) {
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->slot_) return rb->slot_;
    }
  }
  return nullptr;
}

// Out of the world and out of its body; the body is torn down to be rebuilt.
void World::takeOut(ColliderSlot& s) {
  if (s.inWorld) {
    leave(s);
    placedStale_ = true;
  }
  s.inWorld = false;
  s.object.reset();
  if (s.body && !s.trigger) {
    BodySlot& b = *s.body;
    teardownBody(b);
    std::erase(b.parts, &s);
    markDirty(b);
  }
  attach(s, nullptr);
}

void World::placeObject(ColliderSlot& s) {
  const Transform& t = s.collider->transform();
  const uint64_t version = t.worldVersion();
  if (s.object && version == s.poseVersion) return;
  s.poseVersion = version;
  const vec3 p = t.position();
  const quat q = t.rotation();
  if (s.object && p == s.pos && q == s.rot) return;
  s.pos = p;
  s.rot = q;
  if (!s.object || !s.built || !finite(p) || !finite(q)) return;
  s.object->setWorldTransform(pose(p + q * (s.desc.center * s.scale + s.built->offset), q));
  if (s.inWorld) bt_->world.updateSingleAabb(s.object.get());
}

// A static collider or a trigger: a collision object of its own.
void World::putIn(ColliderSlot& s) {
  if (!s.built) return;
  s.object.emplace();
  s.object->setCollisionShape(s.built->shape.get());
  s.object->setUserIndex(s.trigger ? kTriggerSlot : kStaticSlot);
  s.object->setUserPointer(&s);
  s.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                              (s.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
  s.object->setActivationState(ISLAND_SLEEPING);
  s.object->setFriction(kFriction);
  s.pos = vec3(std::numeric_limits<float>::quiet_NaN());
  s.poseVersion = 0;
  placeObject(s);
  enter(s, int(groupOf(s.layer)), int(maskOf(s.layer)));
  s.inWorld = true;
  placedStale_ = true;
}

void World::flush() {
  if (!dirty_) return;
  dirty_ = false;
  reserveStep();
  // In serial order, as a scan of the lists would go: the same changes build the same world
  // whatever order they were made in.
  auto bySerial = [](const auto* x, const auto* y) { return x->serial < y->serial; };
  std::sort(pendingColliders_.begin(), pendingColliders_.end(), bySerial);
  for (std::size_t i = 0; i < pendingColliders_.size(); ++i) {
    ColliderSlot& s = *pendingColliders_[i];
    const bool wanted = s.collider && s.dirty;
    s.dirty = false;
    if (!wanted) continue;
    Collider& c = *s.collider;
    takeOut(s);
    const ShapeDesc d = c.shapeDesc();
    const vec3 scale = c.transform().lossyScale();
    s.trigger = c.isTrigger;
    s.layer = clampLayer(c.gameObject()->layer());
    if (!s.built || !(d == s.desc) || scale != s.scale) {
      s.desc = d;
      s.scale = scale;
      std::string problem;
      s.built = buildShape(c, d, scale, problem);
      if (problem != s.problem && !problem.empty()) log::warn(where(c) + ": " + problem + "; it takes no part in physics");
      s.problem = problem;
    }
    BodySlot* b = attachmentFor(&c);
    attach(s, b);
    if (s.trigger || !b) {
      putIn(s);
    } else {
      teardownBody(*b);
      auto at = std::lower_bound(b->parts.begin(), b->parts.end(), s.serial,
                                 [](const ColliderSlot* x, uint64_t k) { return x->serial < k; });
      b->parts.insert(at, &s);
      markDirty(*b);
    }
    // Into loose_ or out of it (putIn and takeOut see to placed_).
    if (s.loose != (!s.inWorld && (!s.body || s.trigger))) placedStale_ = true;
  }
  pendingColliders_.clear();
  // Bodies built next are put on the ground as it is now.
  findTerrains();
  std::sort(pendingBodies_.begin(), pendingBodies_.end(), bySerial);
  for (std::size_t i = 0; i < pendingBodies_.size(); ++i) {
    BodySlot& b = *pendingBodies_[i];
    if (b.rb && b.dirty) rebuildBody(b);
    b.dirty = false;
  }
  pendingBodies_.clear();
  dirty_ = false;
  if (deadSlots_ >= 64 && deadSlots_ * 2 >= colliders_.size() + bodies_.size()) compact();
}

void World::findTerrains() {
  if (!placedStale_) return;
  placedStale_ = false;
  placed_.clear();
  loose_.clear();
  terrains_.clear();
  for (auto& s : colliders_) {
    s->loose = s->collider && !s->inWorld && (!s->body || s->trigger);
    if (s->loose) loose_.push_back(s.get());
    if (!s->collider || !s->inWorld) continue;
    placed_.push_back(s.get());
    if (!s->trigger && s->desc.type == ShapeType::Terrain) terrains_.push_back(static_cast<const TerrainCollider*>(s->collider));
  }
}

void World::enter(BodySlot& b, int group, int mask) {
  bt_->broadphase.reuse = std::exchange(b.proxy, nullptr);
  bt_->world.addRigidBody(b.body.get(), group, mask);
  bt_->broadphase.reuse = nullptr;
}

void World::leave(BodySlot& b) {
  bt_->broadphase.keepInto = &b.proxy;
  bt_->world.removeRigidBody(b.body.get());
  bt_->broadphase.keepInto = nullptr;
}

void World::enter(ColliderSlot& s, int group, int mask) {
  bt_->broadphase.reuse = std::exchange(s.proxy, nullptr);
  bt_->world.addCollisionObject(s.object.get(), group, mask);
  bt_->broadphase.reuse = nullptr;
}

void World::leave(ColliderSlot& s) {
  bt_->broadphase.keepInto = &s.proxy;
  bt_->world.removeCollisionObject(s.object.get());
  bt_->broadphase.keepInto = nullptr;
}

void World::releaseProxies(bool all) {
  if (!bt_) return;
  for (auto* list : {&colliders_, &preparedColliders_}) {
    for (auto& s : *list) {
      if (all || (!s->collider && !s->parkedBy)) bt_->broadphase.release(s->proxy, &bt_->dispatcher);
    }
  }
  for (auto* list : {&bodies_, &preparedBodies_}) {
    for (auto& b : *list) {
      if (all || (!b->rb && !b->parkedBy)) bt_->broadphase.release(b->proxy, &bt_->dispatcher);
    }
  }
}

template <class Slot>
void World::keepProxy(Slot& s, vec3 at) {
  if (!s.proxy) s.proxy = bt_->broadphase.makeKept(finite(at) ? bt(at) : btVector3(0, 0, 0), &bt_->dispatcher);
}

bool World::hasBodyAbove(const Collider& c) {
  for (const GameObject* g = c.gameObject(); g; g = g->parent()) {
    for (const auto& comp : g->components()) {
      if (dynamic_cast<const Rigidbody*>(comp.get())) return true;
    }
  }
  return false;
}

void World::reserveStep() {
  const int bodies = int(bodies_.size() + preparedBodies_.size());
  const int objects = int(colliders_.size() + preparedColliders_.size()) + bodies;
  if (bodies <= bt_->reservedBodies && objects <= bt_->reservedObjects) return;
  bt_->reservedBodies = std::max(bodies, 2 * bt_->reservedBodies);
  bt_->reservedObjects = std::max(objects, 2 * bt_->reservedObjects);
  const int all = bt_->reservedObjects;
  // Far bodies leave the world, so a crowd has a few hundred in it at once: room for up to
  // this many in one step; a bigger step grows Bullet's arrays as usual.
  constexpr int kNearBodies = 1024;
  const int stepping = std::min(bt_->reservedBodies, kNearBodies);
  // A body resting on the ground and touching one other: two manifolds of up to four points.
  const int manifolds = 2 * stepping + 16;
  SteppingWorld& w = bt_->world;
  w.getCollisionObjectArray().reserve(all);
  w.getNonStaticRigidBodies().reserve(bt_->reservedBodies);
  w.getSimulationIslandManager()->getUnionFind().allocate(all);
  bt_->solver.reserve(stepping, 4 * manifolds);
  bt_->dispatcher.reserve(manifolds);
  w.reserve(all, manifolds);
  bt_->pairs.reserve(std::min(2 * all, 4 * kNearBodies));
  bt_->broadphase.reserveWalk(all);
}

btTransform bodyPose(const BodySlot& b, vec3 p, quat q) { return pose(p + q * b.offset, q); }

vec3 objectPosition(const BodySlot& b, const btTransform& at) {
  return gl(at.getOrigin() - at.getBasis() * bt(b.offset));
}

void World::teardownBody(BodySlot& b) {
  if (b.body && b.body->isInWorld()) leave(b);
  b.far = false;
  b.shaped = false;
  b.body.reset();
  b.compound.reset();
  b.children.clear();
  b.offset = vec3(0);
  updateNear(b);
}

void World::updateNear(BodySlot& b) {
  const bool wanted = b.rb && !b.far;
  if (wanted == b.near) return;
  b.near = wanted;
  // A few hundred at most (the rest are far): a sorted insert or erase is a short move.
  auto at = std::lower_bound(near_.begin(), near_.end(), b.serial, [](const BodySlot* x, uint64_t k) { return x->serial < k; });
  if (wanted) {
    near_.insert(at, &b);
  } else if (at != near_.end() && *at == &b) {
    near_.erase(at);
  }
}

void World::rebuildBody(BodySlot& b) {
  teardownBody(b);
  b.dirty = false;
  Rigidbody& rb = *b.rb;
  const Transform& t = rb.transform();
  b.layer = clampLayer(rb.gameObject()->layer());
  b.kinematicFlag = rb.isKinematic;
  bool concave = false;
  for (ColliderSlot* p : b.parts) {
    if (!p->built) continue;
    b.children.push_back(p);
    concave = concave || p->built->concave;
  }
  b.kinematic = rb.isKinematic || concave;
  b.shaped = !b.children.empty();
  if (concave && !rb.isKinematic && !b.warnedConcave) {
    log::warn(where(rb) + ": a mesh or terrain collider cannot move as a dynamic body; it moves as kinematic");
    b.warnedConcave = true;
  }
  b.pos = t.position();
  b.rot = t.rotation();
  b.version = 0;
  if (!finite(b.pos) || !finite(b.rot)) {
    log::warn(where(rb) + ": position or rotation is not finite; the body is left out of the world");
    return;
  }

  btCollisionShape* shape = nullptr;
  auto localOffset = [](const ColliderSlot& p) { return p.desc.center * p.scale + p.built->offset; };
  if (b.children.empty()) {
    if (!b.empty) b.empty = std::make_unique<btEmptyShape>();
    shape = b.empty.get();
  } else if (b.children.size() == 1 && b.children[0]->collider->gameObject() == rb.gameObject()) {
    // The shape itself rather than a compound of one: Bullet allocates a compound algorithm
    // for every pair and query a compound meets.
    shape = b.children[0]->built->shape.get();
    b.offset = localOffset(*b.children[0]);
  } else {
    b.compound = std::make_unique<btCompoundShape>(true, int(b.children.size()));
    for (ColliderSlot* p : b.children) {
      relativePose(*p->collider->gameObject(), *rb.gameObject(), p->pos, p->rot);
      b.compound->addChildShape(pose(p->pos + p->rot * localOffset(*p), p->rot), p->built->shape.get());
    }
    shape = b.compound.get();
  }

  float mass = 0;
  btVector3 inertia(0, 0, 0);
  if (!b.kinematic) {
    mass = rb.mass;
    if (!std::isfinite(mass) || mass <= 0) {
      log::warn(where(rb) + ": mass must be above 0; using 1");
      rb.mass = mass = 1;
    }
    if (!b.children.empty()) shape->calculateLocalInertia(mass, inertia);
  }
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
  info.m_startWorldTransform = bodyPose(b, b.pos, b.rot);
  info.m_friction = kFriction;
  btRigidBody& body = b.body.emplace(info);
  body.setUserIndex(kBodySlot);
  body.setUserPointer(&b);
  // Gravity is ours to set per body; gyroscopic terms cost more than they show at our speeds.
  body.setFlags((body.getFlags() | BT_DISABLE_WORLD_GRAVITY) & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
  if (b.kinematic) {
    body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setActivationState(DISABLE_DEACTIVATION);
  }
  // A body without colliders still falls, but meets nothing.
  enter(b, int(groupOf(b.layer)), b.children.empty() ? 0 : int(maskOf(b.layer)));
  // Made dug into the ground (an animal put out on a slope), it starts on it instead.
  if (!b.kinematic) liftOutOfGround(b);
  b.mass = mass;
  b.drag = b.angularDrag = -1;
  // Unlike values force the first update of each below.
  b.gravity = !rb.useGravity;
  b.angularFactor = vec3(-1);
  b.vel = b.angVel = vec3(std::numeric_limits<float>::quiet_NaN());
  syncBodyIn(b, Time::fixedDeltaTime());
}

// ---- stepping ------------------------------------------------------------------------------

// A pose we did not write is a direct move: honour it.
void World::takeMove(BodySlot& b) {
  Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  const Transform& t = rb.transform();
  const uint64_t version = t.worldVersion();
  const bool moved = version != b.version;
  const vec3 p = moved ? t.position() : b.pos;
  const quat q = moved ? t.rotation() : b.rot;
  const bool put = moved && (p != b.pos || q != b.rot) && finite(p) && finite(q);
  btTransform to = body.getWorldTransform();
  if (put) {
    to = bodyPose(b, p, q);
    body.setWorldTransform(to);
    // A kinematic body keeps its last pose as the interpolation pose: Bullet takes the
    // step's velocity from the difference, so it pushes what it walks into.
    if (!b.kinematic) {
      body.setInterpolationWorldTransform(to);
      body.activate(true);
      // A move by code knows nothing of the ground: it is put on it, up a bank or down a
      // slope, as a walk would go. Left dug into a bank, the solver would judder it out over
      // several steps, or resolve it downwards through the surface.
      const vec3 v = rb.velocity != b.vel && finite(rb.velocity) ? rb.velocity : gl(body.getLinearVelocity());
      followGround(b, b.pos, b.rot, v.y);
      keepAboveTerrain(b);
    }
    // A step recomputes the bounds of every active body (a moved one is: dynamic ones are
    // woken here, kinematic ones never rest) before it looks for pairs; only queries
    // between steps need them now.
    if (body.isInWorld() && !stepping_) bt_->world.updateSingleAabb(&body);
  }
  if (b.kinematic) {
    // Bullet keeps a kinematic body awake: each step it takes its velocity from its move,
    // finds its bounds and hands it to the solver. One that stood still a whole step (its
    // velocity now zero) rests until code moves it.
    if (put) {
      if (body.getActivationState() != DISABLE_DEACTIVATION) body.forceActivationState(DISABLE_DEACTIVATION);
    } else if (body.getActivationState() != ISLAND_SLEEPING && body.getLinearVelocity().isZero() && body.getAngularVelocity().isZero()) {
      body.forceActivationState(ISLAND_SLEEPING);
    }
  }
  // Where it was put or stood, unless the ground moved it since (just built, it was lifted
  // out): the way back through the offset is not exact.
  const btTransform placed = put ? to : bodyPose(b, b.pos, b.rot);
  const bool kept = body.getWorldTransform().getOrigin() == placed.getOrigin();
  b.pos = !moved ? p : kept ? (put ? p : b.pos) : objectPosition(b, body.getWorldTransform());
  b.rot = q;
  b.version = version;
  if (b.pos != p) {
    rb.transform().setPosition(b.pos);
    b.version = rb.transform().worldVersion();
  }
}

// Moves made in fixedUpdate are put on the ground now, not at the next step: the frame would
// draw them before that, dug into the bank they walked into.
void World::takeMoves() {
  for (BodySlot* b : near_) {
    if (b->body && !b->dirty && !b->kinematic) takeMove(*b);
  }
}

void World::syncBodyIn(BodySlot& b, float dt) {
  Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  if (!b.kinematic) {
    float mass = rb.mass;
    if (!std::isfinite(mass) || mass <= 0) mass = b.mass;
    if (mass != b.mass) {
      btVector3 inertia(0, 0, 0);
      if (!b.children.empty()) body.getCollisionShape()->calculateLocalInertia(mass, inertia);
      body.setMassProps(mass, inertia);
      body.updateInertiaTensor();
      b.mass = mass;
    }
  }
  if (rb.useGravity != b.gravity) {
    b.gravity = rb.useGravity;
    body.setGravity(b.gravity && !b.kinematic ? bt(gravity_) : btVector3(0, 0, 0));
    body.activate(true);
  }
  const vec3 factor(rb.freezeRotationX ? 0 : 1, rb.freezeRotationY ? 0 : 1, rb.freezeRotationZ ? 0 : 1);
  if (factor != b.angularFactor) {
    b.angularFactor = factor;
    body.setAngularFactor(bt(factor));
  }
  if (rb.drag != b.drag || rb.angularDrag != b.angularDrag) {
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    body.setDamping(dampingFor(rb.drag, dt), dampingFor(rb.angularDrag, dt));
  }

  takeMove(b);
  if (!b.kinematic) {
    if (rb.velocity != b.vel && finite(rb.velocity)) {
      body.setLinearVelocity(bt(rb.velocity));
      body.activate(true);
    }
    if (rb.angularVelocity != b.angVel && finite(rb.angularVelocity)) {
      body.setAngularVelocity(bt(rb.angularVelocity));
      body.activate(true);
    }
    b.vel = rb.velocity;
    b.angVel = rb.angularVelocity;
    if (rb.pendingForce_ != vec3(0) && finite(rb.pendingForce_)) {
      body.applyCentralForce(bt(rb.pendingForce_));
      body.activate(true);
    }
  }
  rb.pendingForce_ = vec3(0);
}

void World::syncStaticIn(ColliderSlot& s) { placeObject(s); }

void World::checkCollider(ColliderSlot& s) {
  if (!s.collider || s.dirty) return;
  Collider& c = *s.collider;
  if (c.isTrigger != s.trigger || clampLayer(c.gameObject()->layer()) != s.layer || !(c.shapeDesc() == s.desc)) {
    markDirty(s);
  } else if (const uint64_t version = c.transform().worldVersion(); version != s.shapeVersion) {
    if (c.transform().lossyScale() != s.scale) {
      markDirty(s);
    } else if (s.body && !s.trigger && s.body->rb && c.gameObject() != s.body->rb->gameObject()) {
      // A collider on a child object: rebuild the body when the child moves within it.
      vec3 p;
      quat q;
      relativePose(*c.gameObject(), *s.body->rb->gameObject(), p, q);
      if (p != s.pos || q != s.rot) markDirty(s);
    }
    // Either it matches, or the flush rebuilds it from this very state.
    s.shapeVersion = version;
  }
}

void World::syncIn(float dt) {
  // Notice what code changed since the last step. A far body and its parts meet nothing: they
  // are looked at as it comes back.
  findTerrains();
  for (ColliderSlot* s : placed_) checkCollider(*s);
  for (ColliderSlot* s : loose_) checkCollider(*s);
  const std::size_t nearCount = near_.size();
  for (std::size_t i = 0; i < nearCount; ++i) {
    // Each check reads the slot, its part list, the part's slot, the collider and its object:
    // asked for a few bodies ahead, one link further each time.
    if (i + 8 < nearCount) __builtin_prefetch(near_[i + 8]);
    if (i + 6 < nearCount && !near_[i + 6]->parts.empty()) __builtin_prefetch(near_[i + 6]->parts.data());
    if (i + 4 < nearCount && !near_[i + 4]->parts.empty()) __builtin_prefetch(near_[i + 4]->parts.front());
    if (i + 2 < nearCount && !near_[i + 2]->parts.empty()) __builtin_prefetch(near_[i + 2]->parts.front()->collider);
    BodySlot* b = near_[i];
    for (ColliderSlot* part : b->parts) checkCollider(*part);
    if (b->dirty) continue;
    // A body left out for a non-finite pose comes back once its object has a finite one.
    const bool outButPlaceable = !b->body && finite(b->rb->transform().position()) && finite(b->rb->transform().rotation());
    if (outButPlaceable || b->rb->isKinematic != b->kinematicFlag || clampLayer(b->rb->gameObject()->layer()) != b->layer) {
      markDirty(*b);
    }
  }
  flush();
  findTerrains();
  focusAt_.clear();
  for (const PhysicsFocus* f : foci_) {
    const vec3 p = f->transform().position();
    if (finite(p) && f->radius >= 0) focusAt_.emplace_back(p, f->radius);
  }
  const std::size_t count = bodies_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // The slots, their components and objects lie apart in memory: ask for them ahead (not for
    // the bodies this step skips).
    if (i + 8 < count) {
      __builtin_prefetch(bodies_[i + 8].get());
      __builtin_prefetch(reinterpret_cast<const char*>(bodies_[i + 8].get()) + 64);  // its place, for the focus test
    }
    if (i + 4 < count) {
      const BodySlot& ahead = *bodies_[i + 4];
      if (!offStep(ahead)) {
        __builtin_prefetch(ahead.rb);
      } else {
        __builtin_prefetch(ahead.xf);
      }
    }
    if (i + 2 < count) {
      const BodySlot& ahead = *bodies_[i + 2];
      if (!offStep(ahead)) {
        if (ahead.rb) __builtin_prefetch(&ahead.rb->transform());
      } else {
        __builtin_prefetch(ahead.xf->gameObject());  // its version check reads up its parents
      }
    }
    BodySlot& b = *bodies_[i];
    if (!b.rb || !b.body || skipsStep(b)) continue;
    const Rigidbody& rb = *b.rb;
    b.every = uint8_t(rb.updateEvery());
    b.phase = uint8_t(rb.updatePhase());
    b.xf = &rb.transform();
    // The steps since it was last stepped: more than one for a far body on a reduced rate.
    uint64_t owed = 1;
    if (stepping_) {
      if (b.far && b.seenAt < tick_) owed = tick_ - b.seenAt;
      b.seenAt = tick_;
    }
    if (b.far) {
      if (wantsFar(b, 0) && stepFar(b, dt, int(std::min<uint64_t>(owed, 255)))) continue;
      bringBack(b);
    }
    syncBodyIn(b, dt);
    if (wantsFar(b, kFarMargin)) sendFar(b);
  }
  for (ColliderSlot* s : placed_) {
    if (s->collider && s->inWorld && !s->trigger) syncStaticIn(*s);
  }
}

// ---- far bodies ----------------------------------------------------------------------------

bool World::offStep(const BodySlot& b) const {
  return b.far && b.every > 1 && stepping_ && b.rb && b.xf && !dueAt(tick_, b.every, b.phase);
}

// Its fields (velocity, forces, flags) wait for its due step; a move by code is taken at once,
// as for every body.
bool World::skipsStep(const BodySlot& b) const {
  if (!offStep(b)) return false;
  for (const vec4& f : focusAt_) {
    const vec3 d = b.pos - vec3(f);
    if (glm::dot(d, d) <= f.w * f.w) return false;  // coming back: at once
  }
  return b.xf->worldVersion() == b.version;
}

void World::rateChanged(Rigidbody* rb) {
  if (BodySlot* b = rb->slot_) {
    b->every = uint8_t(rb->updateEvery());
    b->phase = uint8_t(rb->updatePhase());
  }
}

bool World::wantsFar(const BodySlot& b, float margin) const {
  if (!b.rb->simplifyFar || focusAt_.empty() || !b.shaped) return false;
  for (const vec4& f : focusAt_) {
    const vec3 d = b.pos - vec3(f);
    const float r = f.w + margin;
    if (glm::dot(d, d) <= r * r) return false;
  }
  // Out of the world a dynamic body stands on a terrain: it needs one under it.
  return b.far || b.kinematic || surfaceUnder(b.pos) > -std::numeric_limits<float>::infinity();
}

float World::surfaceUnder(vec3 p) const {
  float surface = -std::numeric_limits<float>::infinity();
  for (const TerrainCollider* t : terrains_) {
    if (t->covers(p)) surface = std::max(surface, t->heightAt(p));
  }
  return surface;
}

float World::liftOf(const BodySlot& b, vec3 p, quat q) const {
  btVector3 lo, hi;
  b.body->getCollisionShape()->getAabb(bodyPose(b, p, q), lo, hi);
  return p.y - lo.y();
}

// Out of the Bullet world: its pairs go, its contacts and overlaps are kept as they were
// (keepFarPairs), and it moves on in stepFar with the velocity it had.
void World::sendFar(BodySlot& b) {
  if (b.body->isInWorld()) leave(b);
  b.far = true;
  updateNear(b);
  b.grounded = false;
  b.lift = liftOf(b, b.pos, b.rot);
  b.up = glm::conjugate(b.rot) * vec3(0, 1, 0);
}

// Back where its object is now, as fast as it was going.
void World::bringBack(BodySlot& b) {
  btRigidBody& body = *b.body;
  const btTransform to = bodyPose(b, b.pos, b.rot);
  body.setWorldTransform(to);
  body.setInterpolationWorldTransform(to);
  body.clearForces();
  const Rigidbody& rb = *b.rb;
  if (!b.kinematic) {
    body.setLinearVelocity(finite(rb.velocity) ? bt(rb.velocity) : btVector3(0, 0, 0));
    body.setAngularVelocity(finite(rb.angularVelocity) ? bt(rb.angularVelocity) : btVector3(0, 0, 0));
  }
  body.setInterpolationLinearVelocity(body.getLinearVelocity());
  body.setInterpolationAngularVelocity(body.getAngularVelocity());
  enter(b, int(groupOf(b.layer)), int(maskOf(b.layer)));
  body.activate(true);
  b.far = false;
  updateNear(b);
  // Far, it stood on the terrain by its origin: a long body facing up a bank comes back with
  // its uphill end in the ground.
  if (!b.kinematic && liftOutOfGround(b)) {
    b.pos = objectPosition(b, body.getWorldTransform());
    Transform& t = b.rb->transform();
    t.setPosition(b.pos);
    b.version = t.worldVersion();
  }
  // What changed in it and its colliders while it was far is built at the next flush.
  for (ColliderSlot* part : b.parts) checkCollider(*part);
  if (rb.isKinematic != b.kinematicFlag || clampLayer(rb.gameObject()->layer()) != b.layer) markDirty(b);
  b.vel = b.angVel = vec3(std::numeric_limits<float>::quiet_NaN());  // syncBodyIn sets them again
}

// The simple step of a far body: direct moves taken in; a dynamic one also falls, slides and
// stands on the terrain. False (and nothing done) when no terrain is under a dynamic one.
bool World::stepFar(BodySlot& b, float dt, int steps) {
  Rigidbody& rb = *b.rb;
  Transform& t = rb.transform();
  const uint64_t version = t.worldVersion();
  vec3 p = b.pos;
  quat q = b.rot;
  vec3 at = b.pos;  // where the transform is now
  bool moved = false;
  if (version != b.version) {
    at = t.position();
    const quat nq = t.rotation();
    if (finite(at) && finite(nq)) {
      moved = at != p || nq != q;
      // Turning about the vertical keeps every point's height: only a tilt changes the lift.
      if (nq != q) {
        const vec3 up = glm::conjugate(nq) * vec3(0, 1, 0);
        if (up != b.up) {
          b.up = up;
          b.lift = liftOf(b, at, nq);
        }
      }
      p = at;
      q = nq;
    }
  }
  vec3 force = rb.pendingForce_;
  rb.pendingForce_ = vec3(0);
  if (b.kinematic || !stepping_) {
    // Between steps (queries) and for a kinematic body: only where code put it.
    b.pos = p;
    b.rot = q;
    b.version = version;
    return true;
  }
  vec3 v = finite(rb.velocity) ? rb.velocity : vec3(0);
  const bool pulledDown = !rb.useGravity || (gravity_.x == 0 && gravity_.z == 0 && gravity_.y <= 0);
  // One step of falling and sliding from `from`; false (nothing done) off every terrain.
  const auto advance = [&](vec3& from) {
    if (!(surfaceUnder(from) > -std::numeric_limits<float>::infinity())) return false;
    if (finite(force) && b.mass > 0) v += force / b.mass * dt;
    force = vec3(0);
    if (rb.useGravity) v += gravity_ * dt;
    if (rb.drag > 0 && std::isfinite(rb.drag)) v *= 1.f / (1.f + rb.drag * dt);
    from += v * dt;
    const float ground = surfaceUnder(from);
    const float bottom = from.y - b.lift;
    const bool wasGrounded = b.grounded;
    b.grounded = ground > -std::numeric_limits<float>::infinity() &&
                 (bottom <= ground || (wasGrounded && v.y <= 0 && bottom - ground <= kFarSnap));
    if (b.grounded) {
      from.y = ground + b.lift;
      if (v.y < 0) v.y = 0;
      // Sliding on the ground slows as friction would.
      const float speed = glm::length(vec2(v.x, v.z));
      const float slowed = std::max(0.f, speed - kFarFriction * std::abs(gravity_.y) * dt);
      if (speed > 0) {
        v.x *= slowed / speed;
        v.z *= slowed / speed;
      }
    }
    return true;
  };
  const auto still = [&] { return b.grounded && v == vec3(0) && force == vec3(0) && pulledDown; };
  // On a reduced rate, the steps it skipped first, from where it was: a move code made since
  // is the latest thing that happened to it (made just before this step or taken at once),
  // so it falls and slides as far as a body stepped every time.
  vec3 from = b.pos;
  for (int i = 1; i < steps && !still(); ++i) {
    if (!advance(from)) break;
  }
  if (!moved) p = from;
  if (!moved && still()) {
    if (p != b.pos) {
      t.setPosition(p);
      b.pos = p;
      rb.velocity = b.vel = v;
      b.version = t.worldVersion();
    } else {
      b.version = version;
    }
    return true;  // standing still on the ground: nothing (more) to do
  }
  if (!advance(p)) return false;
  b.version = version;
  if (p != at) {
    t.setPosition(p);
    b.version = t.worldVersion();
  }
  b.pos = p;
  b.rot = q;
  rb.velocity = b.vel = v;
  return true;
}

void World::keepFarPairs(const std::vector<Pair>& before, std::vector<Pair>& next) {
  kept_.clear();
  for (const Pair& p : before) {
    if (isFar(p.ca) || isFar(p.cb)) kept_.push_back(p);
  }
  if (kept_.empty()) return;
  merged_.clear();
  std::merge(next.begin(), next.end(), kept_.begin(), kept_.end(), std::back_inserter(merged_));
  merged_.erase(std::unique(merged_.begin(), merged_.end()), merged_.end());
  next.swap(merged_);
}

void World::syncOut() {
  for (BodySlot* near : near_) {
    BodySlot& b = *near;
    if (!b.body) continue;
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    if (!b.kinematic && body.isActive()) {
      // The last resort against tunnelling: whatever got a body under the ground, it is put
      // back on it rather than left falling for ever.
      keepAboveTerrain(b);
      Transform& t = rb.transform();
      const btTransform& w = body.getWorldTransform();
      t.setPosition(objectPosition(b, w));
      t.setRotation(gl(w.getRotation()));
      // Read back what the transform holds, so the next step compares like with like, and
      // skips the compare while nothing else moves it.
      b.pos = t.position();
      b.rot = t.rotation();
      b.version = t.worldVersion();
    }
    rb.velocity = b.vel = gl(body.getLinearVelocity());
    rb.angularVelocity = b.angVel = gl(body.getAngularVelocity());
  }
}

void World::syncTransforms() {
  syncIn(Time::fixedDeltaTime());
  for (ColliderSlot* s : placed_) {
    if (s->collider && s->inWorld && s->trigger) placeObject(*s);
  }
}

void World::step(float dt, uint64_t tick) {
  if (!(dt > 0)) return;
  tick_ = tick;
  stepping_ = true;
  syncIn(dt);
  stepping_ = false;
  // One fixed step as given: the engine owns the accumulator.
  bt_->world.stepSimulation(dt, 0, dt);
  syncOut();
  gatherTriggers();
  gatherCollisions();
}

}  // namespace eng::detail
