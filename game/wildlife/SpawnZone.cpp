#include "game/wildlife/SpawnZone.h"

#include <algorithm>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/Food.h"
#include "game/wildlife/MonoPull.h"

TIDEMAW_COMPONENT(SpawnZone) {
  d.field("max_objects", &SpawnZone::max_objects);
  d.field("respawn_cd", &SpawnZone::respawn_cd);
  d.field("activate_radius", &SpawnZone::activate_radius);
  d.field("spawn_radius", &SpawnZone::spawn_radius);
  d.field("layer_mask", &SpawnZone::layer_mask);
  d.field("allowed_objects_keys", &SpawnZone::allowed_objects_keys);
  d.field("pull", &SpawnZone::pull);
  d.field("objects_spawned", &SpawnZone::objects_spawned);
  d.method("AttachToGround", &SpawnZone::AttachToGround);
  d.method("Spawn", &SpawnZone::Spawn);
  d.method("Clear", &SpawnZone::Clear);
}

namespace {
enum Fault : uint32_t { NoKeys = 1, NoPool = 2, NoGround = 4 };
}

void SpawnZone::WarnOnce(uint32_t fault, const std::string& message) {
  if (warned_ & fault) return;
  warned_ |= fault;
  eng::log::warn(gameObject()->path() + ": SpawnZone: " + message);
}

void SpawnZone::start() {
  objects_spawned.clear();
  pull = MonoPull::Instance;
  // What a first fill would otherwise make in the middle of play: enough of each kind in the
  // pool, this zone's ear on each instance's meal, the list at its full size.
  MonoPull* pool = pull.get();
  const int most = std::max(max_objects, 0);
  objects_spawned.reserve(std::size_t(most));
  if (!pool) return;
  for (const std::string& key : allowed_objects_keys) {
    if (!pool->Has(key)) continue;
    pool->Reserve(this, key, most);
    for (const MonoPull::PullNode& n : pool->hash.find(key)->second) {
      if (eng::GameObject* obj = n.obj.get()) Listen(obj);
    }
  }
}

bool SpawnZone::IsPlayer(eng::Collider* other) {
  if (!other) return false;
  if (other->gameObject()->getComponent<PlayerController>()) return true;
  eng::Rigidbody* rb = other->attachedRigidbody();
  return rb && rb->gameObject()->getComponent<PlayerController>();
}

void SpawnZone::onTriggerEnter(eng::Collider* other) {
  if (!IsPlayer(other)) return;
  for (int i = 0; i < max_objects; ++i) Spawn();
}

void SpawnZone::onTriggerExit(eng::Collider* other) {
  if (IsPlayer(other)) Clear();
}

void SpawnZone::Spawn() {
  if (allowed_objects_keys.empty()) {
    WarnOnce(NoKeys, "allowed_objects_keys is empty; nothing spawned");
    return;
  }
  if (!pull) pull = MonoPull::Instance;  // a pool made after this zone started
  MonoPull* pool = pull.get();
  if (!pool) {
    WarnOnce(NoPool, "no pool in the scene; nothing spawned");
    return;
  }
  bool error = false;
  const eng::vec3 p = GetRndSpawnPosition(error);
  const std::string key = GetRndObject();
  // No ground under that point: leave the object out rather than drop it in mid-air.
  if (error) {
    WarnOnce(NoGround, "no ground under a spawn point; that object is skipped");
    return;
  }
  eng::GameObject* obj = pool->Pop(key);
  if (!obj) return;
  obj->transform().setPosition(p);
  objects_spawned.push_back(obj);
  Listen(obj);
}

// Instances come back from the pool again and again: each one's OnEat is heard once, and the
// handler sorts out whether the object is still this zone's.
void SpawnZone::Listen(eng::GameObject* obj) {
  Food* food = obj->getComponent<Food>();
  if (!food) return;
  std::erase_if(listened_, [](const eng::Ref<Food>& f) { return !f; });
  if (std::find(listened_.begin(), listened_.end(), food) != listened_.end()) return;
  food->OnEat.add(this, &SpawnZone::OnObjectEaten);
  listened_.emplace_back(food);
}

// An object this zone no longer has out (given back, maybe out for another zone now) is not
// its to take.
void SpawnZone::OnObjectEaten(Food* sender) {
  eng::GameObject* obj = sender ? sender->gameObject() : nullptr;
  const auto same = [obj](const eng::Ref<eng::GameObject>& r) { return r.get() == obj; };
  if (!obj || std::none_of(objects_spawned.begin(), objects_spawned.end(), same)) return;
  std::erase_if(objects_spawned, same);
  if (MonoPull* pool = pull.get()) pool->Return(obj);
}

void SpawnZone::Clear() {
  MonoPull* pool = pull.get();
  for (const auto& ref : objects_spawned) {
    if (eng::GameObject* obj = ref.get(); obj && pool) pool->Return(obj);
  }
  objects_spawned.clear();
}

eng::vec3 SpawnZone::GetRndSpawnPosition(bool& error) {
  const eng::vec2 c = eng::random().insideUnitCircle() * spawn_radius;
  const eng::vec3 origin = transform().position() + eng::vec3(c.x, _aux_height, c.y);
  auto hit = eng::Physics::raycast(origin, eng::vec3(0, -1, 0), 500, layer_mask);
  error = !hit;
  return hit ? hit->point : origin;
}

std::string SpawnZone::GetRndObject() {
  if (allowed_objects_keys.empty()) return {};
  return allowed_objects_keys[eng::random().range(0, int(allowed_objects_keys.size()))];
}

void SpawnZone::AttachToGround() {
  const eng::vec3 from = transform().position();
  auto hit = eng::Physics::raycast(from, eng::vec3(0, -1, 0), 3000, layer_mask);
  if (!hit) hit = eng::Physics::raycast(from, eng::vec3(0, 1, 0), 3000, layer_mask);
  if (hit) transform().setPosition(hit->point);
}
