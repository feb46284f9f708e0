// Contacts: trigger overlaps from contact tests after each step, collisions from the
// dispatcher's manifolds, and their delivery to components in a fixed order.
#include <algorithm>
#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng::detail {

namespace {

Pair pairOf(const ColliderSlot& x, const ColliderSlot& y) {
  return x.serial < y.serial ? Pair{x.serial, y.serial, x.collider, y.collider} : Pair{y.serial, x.serial, y.collider, x.collider};
}

// Everything a trigger overlaps. A pair counts only if one side moves with a body (as the
// player's reach does): two static things never meet. Colliders of one body never meet.
struct TriggerQuery : btCollisionWorld::ContactResultCallback {
  const World& world;
  const ColliderSlot& self;
  std::vector<Pair>& out;

  TriggerQuery(const World& w, const ColliderSlot& s, std::vector<Pair>& o, uint32_t group, uint32_t mask)
      : world(w), self(s), out(o) {
    m_collisionFilterGroup = int(group);
    m_collisionFilterMask = int(mask);
  }

  bool needsCollision(btBroadphaseProxy* p) const override {
    auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    if (o == self.object.get()) return false;
    if (!(p->m_collisionFilterGroup & m_collisionFilterMask) || !(m_collisionFilterGroup & p->m_collisionFilterMask)) return false;
    switch (o->getUserIndex()) {
      case kTriggerSlot: {
        auto* other = static_cast<const ColliderSlot*>(o->getUserPointer());
        // Each trigger pair is tested once, by its older trigger.
        return other->serial > self.serial && (self.body || other->body) && (!self.body || self.body != other->body);
      }
      case kBodySlot:
        return static_cast<const BodySlot*>(o->getUserPointer()) != self.body;
      case kStaticSlot:
        return self.body != nullptr;
    }
    return false;
  }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0, const btCollisionObjectWrapper* w1,
                           int, int i1) override {
    if (cp.getDistance() > 0) return 0;
    const bool selfFirst = w0->getCollisionObject() == self.object.get();
    ColliderSlot* other = world.colliderOf(selfFirst ? w1->getCollisionObject() : w0->getCollisionObject(), selfFirst ? i1 : i0);
    if (other && other->collider && other != &self) out.push_back(pairOf(self, *other));
    return 0;
  }
};

Rigidbody* bodyOf(const ColliderSlot* s) { return s && s->body ? s->body->rb : nullptr; }

// The same collision seen from the other side.
Collision mirrored(const Collision& c) {
  Collision m = c;
  m.collider = c.thisCollider;
  m.thisCollider = c.collider;
  m.gameObject = c.thisCollider ? c.thisCollider->gameObject() : nullptr;
  m.rigidbody = c.thisCollider ? c.thisCollider->attachedRigidbody() : nullptr;
  m.impulse = -c.impulse;
  for (int i = 0; i < c.contactCount; ++i) {
    m.points[i].normal = -c.points[i].normal;
    std::swap(m.points[i].thisCollider, m.points[i].otherCollider);
  }
  return m;
}

}  // namespace

ColliderSlot* World::colliderOf(const btCollisionObject* o, int childIndex) const {
  switch (o->getUserIndex()) {
    case kStaticSlot:
    case kTriggerSlot:
      return static_cast<ColliderSlot*>(o->getUserPointer());
    case kBodySlot: {
      auto* b = static_cast<BodySlot*>(o->getUserPointer());
      if (b->children.empty()) return nullptr;
      if (b->compound && o->getCollisionShape() == b->compound.get() && childIndex >= 0 && childIndex < int(b->children.size())) {
        return b->children[childIndex];
      }
      return b->children[0];
    }
  }
  return nullptr;
}

void World::gatherTriggers() {
  overlapsNext_.clear();
  findTerrains();  // and the placed objects, if anything was put in or taken out
  for (ColliderSlot* s : placed_) {
    if (s->collider && s->inWorld && s->trigger) placeObject(*s);
  }
  for (ColliderSlot* s : placed_) {
    if (!s->collider || !s->inWorld || !s->trigger) continue;
    TriggerQuery q(*this, *s, overlapsNext_, groupOf(s->layer), maskOf(s->layer));
    bt_->world.contactTest(s->object.get(), q);
  }
  std::sort(overlapsNext_.begin(), overlapsNext_.end());
  overlapsNext_.erase(std::unique(overlapsNext_.begin(), overlapsNext_.end()), overlapsNext_.end());
  keepFarPairs(overlaps_, overlapsNext_);  // a far body neither leaves nor enters
  // Exits before enters, each in pair order: a body crossing from one zone into the next
  // leaves the first before it enters the second.
  auto push = [&](ContactEvent::Kind kind, const Pair& p) {
    ContactEvent e{kind, p.ca, p.cb, p.ca->epoch_, p.cb->epoch_, {}};
    events_.push_back(std::move(e));
  };
  std::size_t i = 0, j = 0;
  for (; i < overlaps_.size(); ++i) {
    while (j < overlapsNext_.size() && overlapsNext_[j] < overlaps_[i]) ++j;
    if (j == overlapsNext_.size() || !(overlapsNext_[j] == overlaps_[i])) push(ContactEvent::TriggerExit, overlaps_[i]);
  }
  for (i = 0, j = 0; j < overlapsNext_.size(); ++j) {
    while (i < overlaps_.size() && overlaps_[i] < overlapsNext_[j]) ++i;
    if (i == overlaps_.size() || !(overlaps_[i] == overlapsNext_[j])) push(ContactEvent::TriggerEnter, overlapsNext_[j]);
  }
  overlaps_.swap(overlapsNext_);
}

void World::gatherCollisions() {
  touches_.clear();
  btCollisionDispatcher& d = bt_->dispatcher;
  for (int m = 0; m < d.getNumManifolds(); ++m) {
    const btPersistentManifold* manifold = d.getManifoldByIndexInternal(m);
    const std::size_t first = touches_.size();
    for (int k = 0; k < manifold->getNumContacts(); ++k) {
      const btManifoldPoint& p = manifold->getContactPoint(k);
      ColliderSlot* s0 = colliderOf(manifold->getBody0(), p.m_index0);
      ColliderSlot* s1 = colliderOf(manifold->getBody1(), p.m_index1);
      if (!s0 || !s1 || !s0->collider || !s1->collider || s0 == s1) continue;
      const Pair pair = pairOf(*s0, *s1);
      auto it = std::find_if(touches_.begin() + first, touches_.end(), [&](const Touch& t) { return t.pair == pair; });
      if (it == touches_.end()) {
        touches_.push_back(Touch{pair, manifold, p.getDistance(), false});
        it = touches_.end() - 1;
      }
      it->minSeparation = std::min(it->minSeparation, p.getDistance());
      it->pushed = it->pushed || p.getAppliedImpulse() > 0;
    }
  }
  std::sort(touches_.begin(), touches_.end(), [](const Touch& x, const Touch& y) { return x.pair < y.pair; });
  touchingNext_.clear();
  for (std::size_t i = 0; i < touches_.size();) {
    // One pair can span manifolds (compound against compound): take them together.
    std::size_t end = i + 1;
    float minSeparation = touches_[i].minSeparation;
    bool pushed = touches_[i].pushed;
    for (; end < touches_.size() && touches_[end].pair == touches_[i].pair; ++end) {
      minSeparation = std::min(minSeparation, touches_[end].minSeparation);
      pushed = pushed || touches_[end].pushed;
    }
    const Pair& pair = touches_[i].pair;
    const bool before = std::binary_search(touching_.begin(), touching_.end(), pair);
    // A pair starts touching when it meets or the solver pushes it apart, and keeps touching
    // while Bullet keeps its contact points: resting bodies do not flicker in and out.
    if (before || minSeparation <= 0 || pushed) {
      touchingNext_.push_back(pair);
      if (!before) {
        ContactEvent e{ContactEvent::CollisionEnter, pair.ca, pair.cb, pair.ca->epoch_, pair.cb->epoch_, {}};
        describe(&touches_[i], &touches_[0] + end, e.collision);
        events_.push_back(std::move(e));
      }
    }
    i = end;
  }
  keepFarPairs(touching_, touchingNext_);
  touching_.swap(touchingNext_);
}

// The collision of a new contact pair, seen from its `a` side, from its manifolds' points.
void World::describe(const Touch* first, const Touch* last, Collision& c) const {
  const Pair& pair = first->pair;
  ColliderSlot* a = pair.ca->slot_;
  ColliderSlot* b = pair.cb->slot_;
  c.collider = pair.cb;
  c.thisCollider = pair.ca;
  c.gameObject = pair.cb->gameObject();
  c.rigidbody = bodyOf(b);
  for (const Touch* t = first; t != last; ++t) {
    const btPersistentManifold* m = t->manifold;
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      const ColliderSlot* s0 = colliderOf(m->getBody0(), p.m_index0);
      const ColliderSlot* s1 = colliderOf(m->getBody1(), p.m_index1);
      if (!((s0 == a && s1 == b) || (s0 == b && s1 == a))) continue;
      // Bullet's normal points from body 1 towards body 0.
      const vec3 normalOnA = gl(p.m_normalWorldOnB) * (s0 == a ? 1.f : -1.f);
      c.impulse += normalOnA * p.getAppliedImpulse();
      if (c.contactCount == Collision::kMaxContacts) continue;
      ContactPoint& cp = c.points[c.contactCount++];
      cp.point = (gl(p.getPositionWorldOnA()) + gl(p.getPositionWorldOnB())) * 0.5f;
      cp.normal = normalOnA;
      cp.separation = p.getDistance();
      cp.thisCollider = pair.ca;
      cp.otherCollider = pair.cb;
    }
  }
}

namespace {

// Calls `f` on every live component of the collider's object and, when it moves with a body
// on another object, on that object's too.
template <class F>
void sendTo(Collider* c, const char* what, F&& f) {
  auto callAll = [&](GameObject* go) {
    for (std::size_t i = 0; i < go->components().size(); ++i) {
      Component* k = go->components()[i].get();
      if (!k->isActiveAndEnabled()) continue;
      try {
        f(k);
      } catch (const std::exception& e) {
        if (go->scene()) go->scene()->logFailure(k, what, e.what());
      } catch (...) {
        if (go->scene()) go->scene()->logFailure(k, what, "unknown exception");
      }
    }
  };
  GameObject* own = c->gameObject();
  Rigidbody* rb = c->attachedRigidbody();
  GameObject* bodyObject = rb ? rb->gameObject() : nullptr;
  callAll(own);
  if (bodyObject && bodyObject != own) callAll(bodyObject);
}

}  // namespace

void World::deliver() {
  delivering_.swap(events_);
  events_.clear();
  // A collider switched off or destroyed by an earlier callback has left: it gets nothing
  // more, and nothing more is said about it.
  auto present = [](const Ref<Collider>& r, uint32_t epoch) {
    Collider* c = r.get();
    return c && c->slot_ && c->epoch_ == epoch;
  };
  for (const ContactEvent& e : delivering_) {
    for (int side = 0; side < 2; ++side) {
      if (!present(e.a, e.epochA) || !present(e.b, e.epochB)) break;
      Collider* self = side == 0 ? e.a.get() : e.b.get();
      Collider* other = side == 0 ? e.b.get() : e.a.get();
      switch (e.kind) {
        case ContactEvent::TriggerEnter:
          sendTo(self, "onTriggerEnter", [&](Component* k) { k->onTriggerEnter(other); });
          break;
        case ContactEvent::TriggerExit:
          sendTo(self, "onTriggerExit", [&](Component* k) { k->onTriggerExit(other); });
          break;
        case ContactEvent::CollisionEnter: {
          const Collision c = side == 0 ? e.collision : mirrored(e.collision);
          sendTo(self, "onCollisionEnter", [&](Component* k) { k->onCollisionEnter(c); });
          break;
        }
      }
    }
  }
  delivering_.clear();
}

}  // namespace eng::detail
