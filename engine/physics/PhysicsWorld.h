#pragma once
// Inside the physics module only: Bullet's world and our records of what is in it. Nothing
// outside engine/physics includes this header (game code never sees Bullet).
#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/Layers.h"
#include "engine/core/Object.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsFocus.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/TerrainCollider.h"

namespace eng::detail {

// A shape, pose or query built from NaN or infinite values is refused rather than handed to Bullet.
inline bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

inline btVector3 bt(vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion bt(quat q) { return {q.x, q.y, q.z, q.w}; }
inline vec3 gl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline quat gl(const btQuaternion& q) { return quat(q.w(), q.x(), q.y(), q.z()); }

// What a Bullet object's user index says it is; its user pointer is the matching slot.
enum SlotKind : int { kStaticSlot = 1, kTriggerSlot = 2, kBodySlot = 3 };

// A built Bullet shape and the buffers it reads from.
struct BuiltShape {
  std::unique_ptr<btCollisionShape> shape;
  vec3 offset{0, 0, 0};  // from the collider's centre to the shape's origin, world scale
  bool concave = false;  // meshes and terrains: never simulated as dynamic
  std::vector<float> heights;
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
};

// Layers (groups and masks) filter pairs first. Triggers never pair: their overlaps are
// found by contact tests after each step, so the solver never sees them. Static and
// kinematic objects do not pair with each other (nothing would move).
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) {
      return false;
    }
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (a->getUserIndex() == kTriggerSlot || b->getUserIndex() == kTriggerSlot) return false;
    return !(a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject());
  }
};

// A Bullet object made again in the same room: a pooled body switched on, or a body rebuilt
// for a changed collider, costs no allocation. The room is given once (room()) and kept apart
// from the slot, so a slot's fields the step reads stay together.
template <class T>
class InPlace {
 public:
  InPlace() = default;
  InPlace(const InPlace&) = delete;
  InPlace& operator=(const InPlace&) = delete;
  ~InPlace() { reset(); }
  void room() {
    if (!room_) room_ = std::make_unique<Room>();
  }
  template <class... Args>
  T& emplace(Args&&... args) {
    reset();
    room();
    live_ = new (static_cast<void*>(room_->bytes)) T(std::forward<Args>(args)...);
    return *live_;
  }
  void reset() {
    if (live_) std::exchange(live_, nullptr)->~T();
  }
  T* get() const { return live_; }
  T* operator->() const { return live_; }
  T& operator*() const { return *live_; }
  explicit operator bool() const { return live_ != nullptr; }

 private:
  struct Room {
    alignas(16) unsigned char bytes[sizeof(T)];
  };
  T* live_ = nullptr;
  std::unique_ptr<Room> room_;
};

// The broadphase keeps the proxy (and its tree leaf) of an object taken out of the world for
// that object's next add: a body going far and coming back, or a pooled one switched off and
// on, allocates neither. A kept proxy stays in the tree where it was, out of the stage lists
// (so it never moves between Bullet's two trees), owned by `nobody`, whose empty filter no pair
// or query passes.
struct KeepingBroadphase : btDbvtBroadphase {
  // Set by World around one add or remove: the proxy the add takes / where the remove keeps it.
  btBroadphaseProxy* reuse = nullptr;
  btBroadphaseProxy** keepInto = nullptr;

  KeepingBroadphase(btOverlappingPairCache* pairs);
  btBroadphaseProxy* createProxy(const btVector3& lo, const btVector3& hi, int shapeType, void* user, int group, int mask,
                                 btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  // Destroys a kept proxy for good (its object is going).
  void release(btBroadphaseProxy*& kept, btDispatcher* dispatcher);
  // A kept proxy made ahead of its object's first add (a record prepared at load).
  btBroadphaseProxy* makeKept(const btVector3& at, btDispatcher* dispatcher);
  // Bodies and triggers stay in the moving tree while they rest: Bullet would move a proxy
  // not updated for two steps to the resting tree and back at its next move, a tree node
  // allocation each way. Static geometry goes there once.
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;
  // The proxies whose bounds meet a box (contact tests: triggers, placements), found walking
  // the trees on a stack kept here: Bullet's own walk starts a stack of 64 nodes on the call
  // stack and grows it on the heap for a tree deeper than that, at every query.
  void aabbTest(const btVector3& lo, const btVector3& hi, btBroadphaseAabbCallback& callback) override;
  // Room in that stack for trees of this many leaves (a walk is at most a tree's height deep,
  // and a tree is at most as high as it has leaves).
  void reserveWalk(int leaves) { walk_.reserve(leaves + 1); }

 private:
  // The leaves meeting `box` in both trees, to `callback`.
  void walk(const btDbvtVolume& box, btDbvt::ICollide& callback);
  btNodeStack walk_;
  btEmptyShape nothing_;
  btBroadphaseProxy nobodyProxy_;  // group and mask 0
  btCollisionObject nobody_;
};

// Room given ahead in Bullet's per-step arrays (solver, island finder, pair table), sized
// from the bodies a scene can have in the world, so a step that meets a new peak of contacts
// does not grow them.
struct ReservingPairCache : btHashedOverlappingPairCache {
  void reserve(int pairs);
};
struct ReservingSolver : btSequentialImpulseConstraintSolver {
  void reserve(int bodies, int contacts);
};
struct ReservingDispatcher : btCollisionDispatcher {
  using btCollisionDispatcher::btCollisionDispatcher;
  void reserve(int manifolds);
};

// Bullet's world with its island pass done here, in lists of ours with room reserved: Bullet's
// own island lists are private and grow at each new peak of contacts or island size. Same
// islands, same order, same batches to the solver (worlds with joints, which we never add,
// take Bullet's own pass). The contacts are gathered after Bullet has woken what kinematic
// bodies touch, not while it does: one of a body woken that step by a later contact is solved
// in that step already.
struct SteppingWorld : btDiscreteDynamicsWorld {
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void solveConstraints(btContactSolverInfo& info) override;
  void reserve(int objects, int manifolds);

 private:
  void solveIsland(btCollisionObject** bodies, int bodyCount, btPersistentManifold** manifolds, int manifoldCount);
  void solveBatch();
  btAlignedObjectArray<btPersistentManifold*> manifolds_;  // this step's, by island
  btAlignedObjectArray<btCollisionObject*> island_;        // one island's bodies
  btAlignedObjectArray<btCollisionObject*> batchBodies_;   // islands gathered for one solve
  btAlignedObjectArray<btPersistentManifold*> batchManifolds_;
  btContactSolverInfo* info_ = nullptr;
};

// Declared last so the world goes first: its destructor still reads the broadphase.
struct Bullet {
  btDefaultCollisionConfiguration config;
  ReservingDispatcher dispatcher{&config};
  ReservingPairCache pairs;
  KeepingBroadphase broadphase{&pairs};
  ReservingSolver solver;
  PairFilter filter;
  SteppingWorld world{&dispatcher, &broadphase, &solver, &config};
  // A body's shape tried at other poses (World::obstacleDepth), never in the world.
  btCollisionObject probe;
  int reservedBodies = 0, reservedObjects = 0;  // what reserveStep gave room for

  Bullet() {
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // Resting static geometry keeps its bounds; we update the ones we move.
    world.setForceUpdateAllAabbs(false);
    // Same calls, same pair order: runs repeat bit for bit without Bullet's sorted pair
    // pass, which would allocate every step.
  }
};

struct BodySlot;

struct ColliderSlot {
  Collider* collider = nullptr;  // null once removed
  uint64_t serial = 0;
  bool trigger = false;
  int layer = 0;
  ShapeDesc desc;
  vec3 scale{1, 1, 1};
  std::unique_ptr<BuiltShape> built;           // null: degenerate, takes no part
  std::string problem;                         // last reported shape problem
  InPlace<btCollisionObject> object;          // static or trigger; empty when part of a body
  btBroadphaseProxy* proxy = nullptr;          // kept while `object` is out of the world
  BodySlot* body = nullptr;                    // the body it is part of, or a trigger moves with
  vec3 pos{0, 0, 0};                           // object pose last given to `object`
  quat rot{1, 0, 0, 0};
  // The transform's world version when the pose was last given / the scale (and the pose
  // within its body) last checked: an unmoved collider costs one compare a step.
  uint64_t poseVersion = 0;
  uint64_t shapeVersion = 0;
  bool dirty = true;
  bool inWorld = false;
  bool loose = false;  // in World::loose_
  // Out of the world but kept for its collider (disabled, or not yet enabled): its shape and
  // lists are reused when the collider comes back. In `colliders_` (dead there) once it has
  // been in the world, in `prepared_` before that.
  Collider* parkedBy = nullptr;
  std::size_t preparedIndex = 0;
};

struct BodySlot {
  // First what each step reads of every body, far ones included.
  Rigidbody* rb = nullptr;  // null once removed
  InPlace<btRigidBody> body;
  bool dirty = true;
  // Out of the Bullet world, far from every focus, moved simply (stepFar).
  bool far = false;
  bool grounded = false;   // (far) standing on the terrain
  bool kinematic = false;  // as simulated (a concave part makes it kinematic)
  bool shaped = false;     // has a built part (children not empty)
  float lift = 0;          // (far) from the shape's lowest point up to the object's origin
  // (far) The Rigidbody's update rate (Component::setUpdateRate): a far body on a reduced rate
  // is stepped only on its due steps, making up the ones it skipped; `seenAt` is the step it
  // was last stepped at. Kept here so a skipped step reads the slot only.
  uint8_t every = 1, phase = 0;
  uint64_t seenAt = 0;
  const Transform* xf = nullptr;  // its object's, as of the last step it was stepped
  // Values last exchanged with the Rigidbody, to notice what code changed.
  uint64_t version = 0;  // the transform's world version pos and rot were taken at; 0: none
  vec3 pos{0, 0, 0};
  quat rot{1, 0, 0, 0};
  vec3 up{0, 1, 0};  // (far) the world's up in the body's frame when `lift` was found
  vec3 vel{0, 0, 0}, angVel{0, 0, 0};
  float mass = -1, drag = -1, angularDrag = -1;
  bool gravity = true;
  bool kinematicFlag = false;
  bool warnedConcave = false;
  bool warnedUnderground = false;
  vec3 angularFactor{1, 1, 1};
  uint64_t serial = 0;
  int layer = 0;
  bool near = false;  // in World::near_
  btBroadphaseProxy* proxy = nullptr;  // kept while `body` is out of the world (far, parked)
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  // A body of one shape on its own object is that shape, placed at the shape's centre: this
  // is where the shape sits in the object's frame (zero for a compound).
  vec3 offset{0, 0, 0};
  std::vector<ColliderSlot*> parts;     // non-trigger colliders attached, creation order
  std::vector<ColliderSlot*> children;  // the parts in the shape, by child index
  std::vector<ColliderSlot*> riders;    // triggers that move with it
  Rigidbody* parkedBy = nullptr;  // as ColliderSlot::parkedBy
  std::size_t preparedIndex = 0;
};

// A body's Bullet pose for its object's pose, and the object's position for a Bullet pose.
btTransform bodyPose(const BodySlot& b, vec3 p, quat q);
vec3 objectPosition(const BodySlot& b, const btTransform& at);

// A pair of colliders, lower serial first.
struct Pair {
  uint64_t a = 0, b = 0;
  Collider* ca = nullptr;
  Collider* cb = nullptr;
  friend bool operator<(const Pair& x, const Pair& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; }
  friend bool operator==(const Pair& x, const Pair& y) { return x.a == y.a && x.b == y.b; }
};

// A contact pair found in one of this step's manifolds. Small, as there is one per resting
// body: the contact details are read back from the manifold only for a new contact.
struct Touch {
  Pair pair;
  const btPersistentManifold* manifold = nullptr;
  float minSeparation = 0;
  bool pushed = false;  // the solver applied an impulse
};

struct ContactEvent {
  enum Kind { TriggerExit, TriggerEnter, CollisionEnter } kind;
  Ref<Collider> a, b;
  uint32_t epochA = 0, epochB = 0;
  Collision collision;  // side a (collision events)
};

class World {
 public:
  explicit World(const Layers& layers);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // A fresh Bullet world; everything registered is put back in at the next flush.
  void reset();
  void setGravity(vec3 g);
  vec3 gravity() const { return gravity_; }
  // The highest terrain under or over p; -inf for none.
  float terrainHeight(vec3 p) const { return surfaceUnder(p); }

  // A component's record made ahead of its first add (a collider's shape built), so that
  // adding it allocates nothing; remove keeps the record for the next add; forget drops it
  // (the component is going).
  void prepare(Collider* c);
  void prepare(Rigidbody* rb);
  void add(Collider* c);
  void remove(Collider* c);
  void add(Rigidbody* rb);
  void remove(Rigidbody* rb);
  void forget(Collider* c);
  void forget(Rigidbody* rb);
  bool sleeping(const Rigidbody* rb) const;
  void addFocus(const PhysicsFocus* f);
  void removeFocus(const PhysicsFocus* f);
  void overlapping(const Collider* c, std::vector<Collider*>& out) const;
  Rigidbody* attachedBody(const Collider* c) const;

  // Builds what registration and changes left pending.
  void flush();
  // Pushes direct moves and changed fields into the world.
  void syncIn(float dt);
  // syncIn, and triggers follow their objects: for queries between steps.
  void syncTransforms();
  // One step: sync in, simulate, write results back, gather contacts. `tick` counts the steps
  // before this one (the count a reduced update rate goes by).
  void step(float dt, uint64_t tick);
  // The Rigidbody's update rate changed (a far body on a reduced rate steps on its due steps).
  void rateChanged(Rigidbody* rb);
  // Calls the contact callbacks gathered by the last step.
  void deliver();
  // Takes in the direct moves of dynamic bodies made since the step (see takeMove).
  void takeMoves();

  std::optional<RaycastHit> raycast(vec3 origin, vec3 dir, float maxDistance, uint32_t mask, QueryTriggers triggers);
  std::vector<RaycastHit> raycastAll(vec3 origin, vec3 dir, float maxDistance, uint32_t mask, QueryTriggers triggers);
  std::vector<Collider*> overlapSphere(vec3 center, float radius, uint32_t mask, QueryTriggers triggers);

  int bodyCount() const;
  int awakeCount() const;  // dynamic bodies Bullet has not put to rest
  int colliderCount(bool triggers) const;
  int simplifiedCount() const;  // bodies far from every focus, out of the Bullet world
  int overlapCount() const { return int(overlaps_.size()); }
  int touchingCount() const { return int(touching_.size()); }

  // Resolves the collider behind a Bullet object (and a compound child index).
  ColliderSlot* colliderOf(const btCollisionObject* o, int childIndex) const;

 private:
  void compact();
  // Queues a slot for the next flush.
  void markDirty(ColliderSlot& s);
  void markDirty(BodySlot& b);
  // Sets the body a collider is part of or moves with, keeping the body's riders.
  void attach(ColliderSlot& s, BodySlot* b);
  BodySlot* attachmentFor(const Collider* c) const;
  void takeOut(ColliderSlot& s);
  void putIn(ColliderSlot& s);
  // Fills terrains_ and placed_ again if anything was put in or taken out since.
  void findTerrains();
  void teardownBody(BodySlot& b);
  // Puts b in near_ or takes it out, as its Rigidbody and far flag now say.
  void updateNear(BodySlot& b);
  // In and out of the Bullet world, keeping the broadphase proxy for the next time in.
  void enter(BodySlot& b, int group, int mask);
  void leave(BodySlot& b);
  void enter(ColliderSlot& s, int group, int mask);
  void leave(ColliderSlot& s);
  // Kept proxies of slots that go (or of every slot, with the world).
  void releaseProxies(bool all);
  // A proxy made ahead for a record's first add (a body, or a collider with no body over it).
  template <class Slot>
  void keepProxy(Slot& s, vec3 at);
  static bool hasBodyAbove(const Collider& c);
  // Room in Bullet's step arrays for every body that may be in the world at once.
  void reserveStep();
  void rebuildBody(BodySlot& b);
  void syncBodyIn(BodySlot& b, float dt);
  // Honours a move of the body's object by code (a teleport of the body), putting a dynamic
  // body on the ground it moved over.
  void takeMove(BodySlot& b);
  void syncStaticIn(ColliderSlot& s);
  void placeObject(ColliderSlot& s);
  void syncOut();
  // Marks a collider for rebuilding if code changed its kind, layer, shape, scale or place.
  void checkCollider(ColliderSlot& s);
  // The far bodies: out of the Bullet world and back in, and their simple step.
  bool wantsFar(const BodySlot& b, float margin) const;
  void sendFar(BodySlot& b);
  void bringBack(BodySlot& b);
  // `steps` steps of dt: the ones a body on a reduced rate skipped, and this one.
  bool stepFar(BodySlot& b, float dt, int steps = 1);
  // A far body on a reduced rate whose step this is not: left as it is unless code moved it
  // or a focus is near (skipsStep).
  bool offStep(const BodySlot& b) const;
  bool skipsStep(const BodySlot& b) const;
  float liftOf(const BodySlot& b, vec3 p, quat q) const;
  float surfaceUnder(vec3 p) const;  // the highest terrain under or over p; -inf for none
  bool isFar(const Collider* c) const { return c->slot_ && !c->slot_->trigger && c->slot_->body && c->slot_->body->far; }
  // Pairs of far colliders hold as they were: appended to `next` (sorted), kept sorted.
  void keepFarPairs(const std::vector<Pair>& before, std::vector<Pair>& next);
  // After a direct move of a dynamic body from `from`: puts it on the static ground it moved
  // over, up or down by no more than a walkable slope over the distance moved (not down while
  // its vertical speed `vy` rises); true if it moved it.
  bool followGround(BodySlot& b, vec3 from, quat fromRot, float vy);
  // Lifts a dynamic body out of the ground it was put or made in (a spawn on a slope), and
  // takes it out of a static obstacle it was put in (leaveObstacles); true if it moved it.
  bool liftOutOfGround(BodySlot& b);
  // A dynamic body put inside a static obstacle (a spawn in a rock) goes to the nearest place
  // beside it or on its top where it is clear; true if it moved it.
  bool leaveObstacles(BodySlot& b);
  // How deep the body's shape at `at` is in static obstacles (static colliders it meets, not
  // terrains), and the highest top of those it is in (-inf for none).
  float obstacleDepth(const BodySlot& b, const btTransform& at, float* top = nullptr) const;
  // The vertical offset that brings the body's lowest part onto walkable static ground,
  // searched from `rise` above its pose to `drop` below; NaN when nothing is met.
  float groundOffset(const BodySlot& b, float rise, float drop) const;
  // The safety net: lifts a dynamic body whose centre is under a terrain's surface back onto
  // it (one log line per body); true if it did.
  bool keepAboveTerrain(BodySlot& b);
  // Moves a body by `by` (up or down onto the ground, or aside), dropping a downward speed.
  void shiftBody(BodySlot& b, vec3 by);
  void gatherTriggers();
  void gatherCollisions();
  void describe(const Touch* first, const Touch* last, Collision& out) const;
  void dropPairs(uint64_t serial);
  void wakeAll();
  uint32_t groupOf(int layer) const { return 1u << layer; }
  uint32_t maskOf(int layer) const { return layers_.collisionMask(layer); }

  const Layers& layers_;
  vec3 gravity_{0, -9.81f, 0};
  std::unique_ptr<Bullet> bt_;
  std::vector<std::unique_ptr<ColliderSlot>> colliders_;  // by serial
  std::vector<std::unique_ptr<BodySlot>> bodies_;         // by serial
  // Records of components never added yet, each knowing its place here.
  std::vector<std::unique_ptr<ColliderSlot>> preparedColliders_;
  std::vector<std::unique_ptr<BodySlot>> preparedBodies_;
  std::vector<Pair> overlaps_, overlapsNext_;             // trigger pairs, sorted
  std::vector<Pair> touching_, touchingNext_;             // collision pairs, sorted
  std::vector<Touch> touches_;
  std::vector<ContactEvent> events_, delivering_;
  // What the next flush builds: each slot at most once (its dirty flag says it is queued).
  std::vector<ColliderSlot*> pendingColliders_;
  std::vector<BodySlot*> pendingBodies_;
  std::vector<const TerrainCollider*> terrains_;  // live terrain colliders
  // The static colliders and triggers in the world (objects of their own), in serial order:
  // what the per-step passes over placed things walk instead of every collider.
  std::vector<ColliderSlot*> placed_;
  // Colliders neither placed nor part of a body (a shape with a problem): looked at each step
  // for a fix.
  std::vector<ColliderSlot*> loose_;
  bool placedStale_ = true;
  // Bodies of live Rigidbodies that are not far, by serial: what the step checks for changed
  // flags and colliders (a far one is looked at as it comes back), takes moves of and writes
  // back.
  std::vector<BodySlot*> near_;
  std::vector<const PhysicsFocus*> foci_;         // live, in registration order
  std::vector<vec4> focusAt_;                     // each focus's position and radius, this step
  std::vector<Pair> kept_, merged_;               // keepFarPairs' buffers
  // Removed slots still in the lists above; they go in one sweep once they are many, so a
  // run of removals (a scene's teardown) costs one pass, not one each.
  std::size_t deadSlots_ = 0;
  uint64_t nextSerial_ = 1;
  bool dirty_ = false;
  bool stepping_ = false;  // syncIn as the first part of a step
  uint64_t tick_ = 0;      // steps before this one (step's `tick`)
};

}  // namespace eng::detail
