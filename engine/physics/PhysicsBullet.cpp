// Our subclasses of Bullet's broadphase, pair table and solver: what lets a world in a steady
// state step, and take bodies out and put them back, without allocating.
#include <algorithm>

#include "engine/physics/PhysicsWorld.h"

namespace eng::detail {

namespace {

// The broadphase's stage lists (doubly linked through links[0] / links[1]).
void stageAppend(btDbvtProxy* p, btDbvtProxy*& list) {
  p->links[0] = nullptr;
  p->links[1] = list;
  if (list) list->links[0] = p;
  list = p;
}

void stageRemove(btDbvtProxy* p, btDbvtProxy*& list) {
  if (p->links[0]) {
    p->links[0]->links[1] = p->links[1];
  } else {
    list = p->links[1];
  }
  if (p->links[1]) p->links[1]->links[0] = p->links[0];
  p->links[0] = p->links[1] = nullptr;
}

int powerOfTwoAtLeast(int n) {
  int p = 1;
  while (p < n) p *= 2;
  return p;
}

}  // namespace

KeepingBroadphase::KeepingBroadphase(btOverlappingPairCache* pairs) : btDbvtBroadphase(pairs) {
  nobody_.setCollisionShape(&nothing_);
  nobody_.setBroadphaseHandle(&nobodyProxy_);
  nobodyProxy_.m_clientObject = &nobody_;
  nobodyProxy_.m_collisionFilterGroup = 0;
  nobodyProxy_.m_collisionFilterMask = 0;
}

btBroadphaseProxy* KeepingBroadphase::createProxy(const btVector3& lo, const btVector3& hi, int shapeType, void* user, int group,
                                                  int mask, btDispatcher* dispatcher) {
  auto* p = static_cast<btDbvtProxy*>(std::exchange(reuse, nullptr));
  if (!p) return btDbvtBroadphase::createProxy(lo, hi, shapeType, user, group, mask, dispatcher);
  p->m_clientObject = user;
  p->m_collisionFilterGroup = group;
  p->m_collisionFilterMask = mask;
  // A new id, as a new proxy would get: pairs take their order from the ids.
  p->m_uniqueId = ++m_gid;
  stageAppend(p, m_stageRoots[p->stage]);
  // Moves its leaf to the new bounds within its tree and finds its pairs, as a new one does.
  setAabb(p, lo, hi, dispatcher);
  return p;
}

void KeepingBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  btBroadphaseProxy** keep = std::exchange(keepInto, nullptr);
  if (!keep) {
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
    return;
  }
  auto* p = static_cast<btDbvtProxy*>(proxy);
  m_paircache->removeOverlappingPairsContainingProxy(p, dispatcher);
  stageRemove(p, m_stageRoots[p->stage]);
  p->m_clientObject = &nobody_;
  p->m_collisionFilterGroup = 0;
  p->m_collisionFilterMask = 0;
  *keep = p;
}

void KeepingBroadphase::release(btBroadphaseProxy*& kept, btDispatcher* dispatcher) {
  auto* p = static_cast<btDbvtProxy*>(std::exchange(kept, nullptr));
  if (!p) return;
  stageAppend(p, m_stageRoots[p->stage]);  // where destroyProxy takes it out
  btDbvtBroadphase::destroyProxy(p, dispatcher);
}

btBroadphaseProxy* KeepingBroadphase::makeKept(const btVector3& at, btDispatcher* dispatcher) {
  btBroadphaseProxy* made = btDbvtBroadphase::createProxy(at, at, EMPTY_SHAPE_PROXYTYPE, &nobody_, 0, 0, dispatcher);
  auto* p = static_cast<btDbvtProxy*>(made);
  stageRemove(p, m_stageRoots[p->stage]);
  return p;
}

void KeepingBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  // collide() moves the list after the current stage into the resting tree.
  const int next = (m_stageCurrent + 1) % STAGECOUNT;
  for (btDbvtProxy* p = m_stageRoots[next]; p;) {
    btDbvtProxy* following = p->links[1];
    if (static_cast<const btCollisionObject*>(p->m_clientObject)->getUserIndex() != kStaticSlot) {
      stageRemove(p, m_stageRoots[next]);
      p->stage = m_stageCurrent;
      stageAppend(p, m_stageRoots[m_stageCurrent]);
    }
    p = following;
  }
  btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

void ReservingPairCache::reserve(int pairs) {
  btBroadphasePairArray& list = getOverlappingPairArray();
  const int capacity = powerOfTwoAtLeast(pairs);
  if (capacity <= list.capacity() || capacity <= m_hashTable.size()) return;
  list.reserve(capacity);
  // The table is as long as the list's room (a pair's hash is masked by it): rebuilt for the
  // new length with the hash Bullet's header gives.
  m_hashTable.resize(capacity);
  m_next.resize(capacity);
  for (int i = 0; i < capacity; ++i) m_hashTable[i] = m_next[i] = BT_NULL_PAIR;
  for (int i = 0; i < list.size(); ++i) {
    unsigned key = unsigned(list[i].m_pProxy0->getUid()) | (unsigned(list[i].m_pProxy1->getUid()) << 16);
    key += ~(key << 15);
    key ^= (key >> 10);
    key += (key << 3);
    key ^= (key >> 6);
    key += ~(key << 11);
    key ^= (key >> 16);
    const int h = int(key & unsigned(capacity - 1));
    m_next[i] = m_hashTable[h];
    m_hashTable[h] = i;
  }
}

void ReservingSolver::reserve(int bodies, int contacts) {
  m_tmpSolverBodyPool.reserve(bodies + 1);
  m_tmpSolverContactConstraintPool.reserve(contacts);
  m_tmpSolverContactFrictionConstraintPool.reserve(contacts);
  m_orderTmpConstraintPool.reserve(contacts);
  m_orderFrictionConstraintPool.reserve(contacts);
}

void ReservingDispatcher::reserve(int manifolds) { m_manifoldsPtr.reserve(manifolds); }

}  // namespace eng::detail
