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
  // Its leaf goes to the new bounds within its tree; setAabb looks for pairs only when the
  // leaf had to move, so the search a new proxy makes is done here (a body put back where it
  // was, against one asleep there, must meet it).
  setAabb(p, lo, hi, dispatcher);
  struct Meet : btDbvt::ICollide {
    KeepingBroadphase& bp;
    btDbvtProxy* self;
    Meet(KeepingBroadphase& b, btDbvtProxy* s) : bp(b), self(s) {}
    void Process(const btDbvtNode* n) override {
      auto* other = static_cast<btDbvtProxy*>(n->data);
      if (other == self) return;
      bp.m_paircache->addOverlappingPair(self, other);
      ++bp.m_newpairs;
    }
  } meet(*this, p);
  walk(btDbvtVolume::FromMM(lo, hi), meet);
  return p;
}

void KeepingBroadphase::walk(const btDbvtVolume& box, btDbvt::ICollide& callback) {
  m_sets[0].collideTVNoStackAlloc(m_sets[0].m_root, box, walk_, callback);
  m_sets[1].collideTVNoStackAlloc(m_sets[1].m_root, box, walk_, callback);
}

void KeepingBroadphase::aabbTest(const btVector3& lo, const btVector3& hi, btBroadphaseAabbCallback& callback) {
  struct Leaves : btDbvt::ICollide {
    btBroadphaseAabbCallback& to;
    explicit Leaves(btBroadphaseAabbCallback& c) : to(c) {}
    void Process(const btDbvtNode* n) override { to.process(static_cast<btBroadphaseProxy*>(n->data)); }
  } leaves(callback);
  walk(btDbvtVolume::FromMM(lo, hi), leaves);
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

namespace {

// The island a manifold belongs to: its non-static side's.
int islandOf(const btPersistentManifold* m) {
  const int tag = m->getBody0()->getIslandTag();
  return tag >= 0 ? tag : m->getBody1()->getIslandTag();
}

struct ByIsland {
  bool operator()(const btPersistentManifold* a, const btPersistentManifold* b) const { return islandOf(a) < islandOf(b); }
};

}  // namespace

void SteppingWorld::reserve(int objects, int manifolds) {
  manifolds_.reserve(manifolds);
  island_.reserve(objects);
  batchBodies_.reserve(objects);
  batchManifolds_.reserve(manifolds);
}

void SteppingWorld::solveConstraints(btContactSolverInfo& info) {
  if (getNumConstraints() > 0) {
    btDiscreteDynamicsWorld::solveConstraints(info);
    return;
  }
  btDispatcher* dispatcher = getDispatcher();
  btSimulationIslandManager& islands = *m_islandManager;
  // Unsplit, Bullet's pass only settles which islands sleep (and wakes what kinematic bodies
  // touch); the manifolds to solve are gathered here.
  islands.setSplitIslands(false);
  islands.buildIslands(dispatcher, this);
  islands.setSplitIslands(true);
  manifolds_.resize(0);
  for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    const bool awake = (a && a->getActivationState() != ISLAND_SLEEPING) || (b && b->getActivationState() != ISLAND_SLEEPING);
    if (awake && dispatcher->needsResponse(a, b)) manifolds_.push_back(m);
  }
  manifolds_.quickSort(ByIsland());

  info_ = &info;
  btCollisionObjectArray& objects = getCollisionObjectArray();
  const btUnionFind& find = islands.getUnionFind();
  const int elements = find.getNumElements();
  int firstManifold = 0;
  for (int start = 0, end = 0; start < elements; start = end) {
    const int id = find.getElement(start).m_id;
    bool sleeping = true;
    island_.resize(0);
    for (end = start; end < elements && find.getElement(end).m_id == id; ++end) {
      btCollisionObject* o = objects[find.getElement(end).m_sz];
      island_.push_back(o);
      if (o->isActive()) sleeping = false;
    }
    int lastManifold = firstManifold;
    while (lastManifold < manifolds_.size() && islandOf(manifolds_[lastManifold]) == id) ++lastManifold;
    const int count = lastManifold - firstManifold;
    if (!sleeping) solveIsland(&island_[0], island_.size(), count ? &manifolds_[firstManifold] : nullptr, count);
    firstManifold = lastManifold;
  }
  solveBatch();
  info_ = nullptr;
}

// Islands are gathered until they hold enough contacts to be worth one solve, as Bullet does.
void SteppingWorld::solveIsland(btCollisionObject** bodies, int bodyCount, btPersistentManifold** manifolds, int manifoldCount) {
  if (info_->m_minimumSolverBatchSize <= 1) {
    m_constraintSolver->solveGroup(bodies, bodyCount, manifolds, manifoldCount, nullptr, 0, *info_, m_debugDrawer, getDispatcher());
    return;
  }
  for (int i = 0; i < bodyCount; ++i) batchBodies_.push_back(bodies[i]);
  for (int i = 0; i < manifoldCount; ++i) batchManifolds_.push_back(manifolds[i]);
  if (batchManifolds_.size() > info_->m_minimumSolverBatchSize) solveBatch();
}

void SteppingWorld::solveBatch() {
  btCollisionObject** bodies = batchBodies_.size() ? &batchBodies_[0] : nullptr;
  btPersistentManifold** manifolds = batchManifolds_.size() ? &batchManifolds_[0] : nullptr;
  m_constraintSolver->solveGroup(bodies, batchBodies_.size(), manifolds, batchManifolds_.size(), nullptr, 0, *info_, m_debugDrawer,
                                 getDispatcher());
  batchBodies_.resize(0);
  batchManifolds_.resize(0);
}

}  // namespace eng::detail
