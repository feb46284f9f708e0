#include "game/wildlife/BotController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/view/Camera.h"
#include "game/core/MainConroller.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/Food.h"
#include "game/wildlife/MonoPull.h"

TIDEMAW_COMPONENT(BotController) {
  d.field("max_spawn_radius", &BotController::max_spawn_radius);
  d.field("min_spawn_radius", &BotController::min_spawn_radius);
  d.field("destroy_radius_sqr", &BotController::destroy_radius_sqr);
  d.field("max_objects", &BotController::max_objects);
  d.field("respawn_cd", &BotController::respawn_cd);
  d.field("layer_mask", &BotController::layer_mask);
  d.field("obj_with_allowed_layer", &BotController::obj_with_allowed_layer);
  d.field("keys", &BotController::keys);
  d.field("pull", &BotController::pull);
  d.field("player", &BotController::player);
  d.method("Init", &BotController::Init);
  d.method("Spawn", &BotController::Spawn);
  d.method("Clear", &BotController::Clear);
  d.routine("cr_SpawnCD", &BotController::cr_SpawnCD);
}

namespace {
constexpr int kDrawBudget = 100;
constexpr float kRayLength = 500;
const eng::vec3 kDown{0, -1, 0};
// Half the widest view a player's screen shows at the play camera's 60 degree vertical field
// (21:9 is about 54 degrees each side), with a margin for the animal's own size.
const float kCosViewHalfAngle = std::cos(glm::radians(62.f));
}  // namespace

// Whether the play camera could show a point: an animal must not pop in or out there.
bool BotController::InCameraView(eng::vec3 point) const {
  const PlayerController* p = PlayerController::Instance();
  const eng::Camera* cam = p ? p->camera.get() : nullptr;
  if (!cam) return false;
  const eng::Transform& t = cam->transform();
  eng::vec3 to = point - t.position(), f = t.forward();
  to.y = 0;
  f.y = 0;
  const float len = glm::length(to), flen = glm::length(f);
  if (len < 1e-3f || flen < 1e-3f) return true;
  return glm::dot(to, f) > kCosViewHalfAngle * len * flen;
}

BotController::NPCNode::NPCNode(eng::GameObject* o, std::string key)
    : obj(o), pull_key(std::move(key)), npc(o ? o->getComponent<NPCBehaviour>() : nullptr) {}

eng::vec3 BotController::NPCNode::position() const {
  const eng::GameObject* o = obj.get();
  return o ? o->transform().position() : eng::vec3(0);
}

// ---- faults ----------------------------------------------------------------------------------

void BotController::ReportFault(uint32_t fault, const std::string& what) {
  if (faults_ & fault) return;
  faults_ |= fault;
  eng::log::warn(gameObject()->path() + ": BotController " + what);
}

void BotController::ReportKeyFault(const std::string& key, const std::string& what) {
  if (std::find(faultyKeys_.begin(), faultyKeys_.end(), key) != faultyKeys_.end()) return;
  faultyKeys_.push_back(key);
  eng::log::warn(gameObject()->path() + ": BotController key \"" + key + "\": " + what + "; nothing spawned for it");
}

// ---- set-up ----------------------------------------------------------------------------------

void BotController::Init() {
  Instance = this;
  for (auto& n : all_inited_npc) Detach(*n);  // a second Init starts over, handlers included
  objects_spawned.clear();
  all_inited_npc.clear();
  pull = MonoPull::Instance.get();
  PlayerController* p = nullptr;
  if (MainConroller* m = MainConroller::Instance.get()) p = m->player.get();
  if (!p) p = PlayerController::Instance();
  player = p ? &p->transform() : nullptr;
  if (!pull) ReportFault(kNoPool, "finds no pool (MonoPull); nothing is spawned");
  if (!player) ReportFault(kNoPlayer, "finds no player; nothing is spawned");
  Prepare();

  stopRoutine("cr_SpawnCD");
  // The starting sequence may reach the spawner before its object wakes: then the routine
  // begins as the spawner goes live.
  routinePending_ = !isActiveAndEnabled();
  if (!routinePending_) startRoutine(cr_SpawnCD(), "cr_SpawnCD");
}

// How many of one kind can be out at once, short of a run of luck: each of `out` animals is
// of the kind with chance `share`, so their number is about binomial; four standard
// deviations over the mean (never more than all of them). All `out` of every kind would be
// the strict bound, but that is kinds times the animals out: thousands for a big herd.
int BotController::ShareOfOut(int out, double share) {
  const double mean = out * share, sd = std::sqrt(out * share * (1 - share));
  return std::min(out, int(std::ceil(mean + 4 * sd)) + 1);
}

// Everything a spawn would otherwise make the first time an animal goes out: enough of each
// kind in the pool for the animals out at once (ShareOfOut), the spawner's record of each and
// its handlers on the animal's events, and the lists at their full size.
void BotController::Prepare() {
  const int most = std::max(max_objects, 0);
  objects_spawned.reserve(std::size_t(most));
  pass_.reserve(std::size_t(most));
  MonoPull* pool = pull.get();
  if (!pool) return;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string& key = keys[i];
    if (std::find(keys.begin(), keys.begin() + std::ptrdiff_t(i), key) != keys.begin() + std::ptrdiff_t(i)) continue;
    if (!pool->Has(key)) continue;  // told at the first spawn that draws it
    const auto listed = std::count(keys.begin(), keys.end(), key);
    pool->Reserve(this, key, ShareOfOut(most, double(listed) / double(keys.size())));
    for (const MonoPull::PullNode& n : pool->hash.find(key)->second) {
      if (eng::GameObject* obj = n.obj.get()) Track(obj, key);
    }
  }
}

BotController::NPCNode* BotController::Track(eng::GameObject* obj, const std::string& key) {
  auto it = std::find_if(all_inited_npc.begin(), all_inited_npc.end(),
                         [obj](const std::unique_ptr<NPCNode>& n) { return n->obj.get() == obj; });
  if (it != all_inited_npc.end()) return it->get();
  auto node = std::make_unique<NPCNode>(obj, key);
  if (NPCBehaviour* npc = node->npc.get()) {
    npc->OnDestroy.add(this, &BotController::OnNPCDestroy);
    npc->OnDeath.add(this, &BotController::OnOwnNPCDie);
    npc->OnEat.add(this, &BotController::OnNPCEaten);
  }
  all_inited_npc.push_back(std::move(node));
  return all_inited_npc.back().get();
}

void BotController::onEnable() {
  if (!routinePending_) return;
  routinePending_ = false;
  startRoutine(cr_SpawnCD(), "cr_SpawnCD");
}

void BotController::Detach(NPCNode& node) {
  if (NPCBehaviour* n = node.npc.get()) {
    n->OnDestroy.remove(this, &BotController::OnNPCDestroy);
    n->OnDeath.remove(this, &BotController::OnOwnNPCDie);
    n->OnEat.remove(this, &BotController::OnNPCEaten);
  }
  node.inited = false;
}

// ---- the tick --------------------------------------------------------------------------------

eng::Routine BotController::cr_SpawnCD() {
  const float period = respawn_cd;  // read once, as the routine begins
  for (;;) {
    co_await eng::WaitSeconds{period};
    TakeBackFar();
    if (static_cast<int>(objects_spawned.size()) < max_objects) Spawn();
  }
}

void BotController::TakeBackFar() {
  const eng::Transform* p = player.get();
  if (!p) return;
  const eng::vec3 at = p->position();
  // Taking back changes the list: the far ones are picked first, over every node that was out
  // when the pass began, then taken back one by one.
  pass_.clear();
  for (NPCNode* node : objects_spawned) {
    const eng::vec3 d = node->position() - at;
    const NPCBehaviour* npc = node->npc.get();
    // One in sight stays out until the camera has turned away: no vanishing on screen.
    if (glm::dot(d, d) > destroy_radius_sqr && !(npc && npc->dontDestroy) && !InCameraView(node->position()))
      pass_.push_back(node);
  }
  for (NPCNode* node : pass_) {
    // A handler run by an earlier take-back may have removed it already.
    if (std::find(objects_spawned.begin(), objects_spawned.end(), node) != objects_spawned.end()) ReturnInPull(node);
  }
  pass_.clear();
}

void BotController::Spawn() {
  MonoPull* pool = pull.get();
  if (!pool) {
    ReportFault(kNoPool, "finds no pool (MonoPull); nothing is spawned");
    return;
  }
  if (!player) {
    ReportFault(kNoPlayer, "finds no player; nothing is spawned");
    return;
  }
  if (keys.empty()) {
    ReportFault(kNoKeys, "has no keys; nothing is spawned");
    return;
  }
  bool error = false;
  const eng::vec3 at = GetRndSpawnPosition(error);
  if (error) return;

  const std::string key = GetRndObject();
  if (std::find(faultyKeys_.begin(), faultyKeys_.end(), key) != faultyKeys_.end()) return;
  if (!pool->Has(key)) {
    ReportKeyFault(key, "the pool has no such kind");
    return;
  }
  eng::GameObject* obj = pool->Pop(key);
  if (!obj) {
    ReportKeyFault(key, "the pool handed out nothing");
    return;
  }
  NPCBehaviour* npc = obj->getComponent<NPCBehaviour>();
  if (!npc) {
    ReportKeyFault(key, "\"" + obj->path() + "\" has no NPCBehaviour");
    pool->Return(obj, key);
    return;
  }
  obj->transform().setPosition(at);

  NPCNode* node = Track(obj, key);
  if (!node->inited) {  // its first time out
    node->inited = true;
    OnInit.raise(npc);
  }
  objects_spawned.push_back(node);
  npc->Init();
  OnSpawn.raise(npc);
}

eng::vec3 BotController::GetRndSpawnPosition(bool& error) {
  error = false;
  const eng::Transform* p = player.get();
  const eng::GameObject* allowed = obj_with_allowed_layer.get();
  if (!allowed) ReportFault(kNoAllowedLayer, "has no obj_with_allowed_layer; any ground under layer_mask is taken");
  const eng::vec3 centre = p ? p->position() : eng::vec3(0);
  const float minSqr = min_spawn_radius * min_spawn_radius;
  int budget = kDrawBudget;
  for (;;) {
    const eng::vec2 point = eng::random().insideUnitCircle() * max_spawn_radius;
    // The draw that empties the budget is never tested: at most 99 are.
    if (--budget <= 0) {
      error = true;
      eng::log::warn("Err");
      ReportFault(kNoGround, "found no ground on the allowed layer in 100 draws (logged as \"Err\"); it tries again next tick");
      return eng::vec3(0);
    }
    if (glm::dot(point, point) <= minSqr) continue;
    if (InCameraView(centre + eng::vec3(point.x, 0, point.y))) continue;  // spawned where no one watches
    const eng::vec3 origin = centre + eng::vec3(point.x, _aux_height, point.y);
    const auto hit = eng::Physics::raycast(origin, kDown, kRayLength, layer_mask);
    if (!hit) continue;
    const eng::GameObject* ground = hit->gameObject();
    if (!allowed || (ground && ground->layer() == allowed->layer())) return hit->point;
  }
}

std::string BotController::GetRndObject() {
  if (keys.empty()) return {};
  return keys[static_cast<std::size_t>(eng::random().range(0, static_cast<int>(keys.size())))];
}

// ---- taking back -----------------------------------------------------------------------------

void BotController::ReturnInPull(NPCNode* node) {
  if (!node) return;
  MonoPull* pool = pull.get();
  eng::GameObject* obj = node->obj.get();
  if (pool && obj) pool->Return(obj, node->pull_key);
  if (NPCBehaviour* npc = node->npc.get()) {
    npc->Agrro(false);
    npc->SetState(NPCBehaviour::States::Idle);  // no effect on a corpse, which keeps its state
  }
  std::erase(objects_spawned, node);
}

BotController::NPCNode* BotController::FindOut(const eng::GameObject* obj) const {
  if (!obj) return nullptr;
  for (NPCNode* n : objects_spawned) {
    if (n->obj.get() == obj) return n;
  }
  return nullptr;
}

void BotController::OnNPCDie(NPCBehaviour* sender) { OnDeath.raise(sender); }

void BotController::OnOwnNPCDie(NPCBehaviour* sender) {
  if (sender && FindOut(sender->gameObject())) OnNPCDie(sender);
}

void BotController::OnNPCEaten(Food* sender) {
  NPCNode* node = sender ? FindOut(sender->gameObject()) : nullptr;
  if (!node) return;  // a quest animal, plain food, or an animal no longer out
  ReturnInPull(node);
  OnEated.raise(node->npc.get());
}

// A destroyed instance only leaves the list of animals out: handing an object that is being
// destroyed back to the pool would let the pool hand it out once more.
void BotController::OnNPCDestroy(NPCBehaviour* sender) {
  if (!sender) return;
  auto it = std::find_if(objects_spawned.begin(), objects_spawned.end(),
                         [sender](const NPCNode* n) { return n->npc.get() == sender; });
  if (it != objects_spawned.end()) objects_spawned.erase(it);
}

std::vector<NPCBehaviour*> BotController::GetSpawnedObjects() const {
  std::vector<NPCBehaviour*> out;
  GetSpawnedObjects(out);
  return out;
}

void BotController::GetSpawnedObjects(std::vector<NPCBehaviour*>& out) const {
  out.clear();
  out.reserve(objects_spawned.size());
  for (const NPCNode* n : objects_spawned) out.push_back(n->npc.get());
}

void BotController::GetSpawnedObjects(std::vector<NPCBehaviour*>& out, std::size_t most) const {
  out.clear();
  for (const NPCNode* n : objects_spawned) {
    if (out.size() >= most) break;
    if (NPCBehaviour* npc = n->npc.get()) out.push_back(npc);
  }
}

void BotController::Clear() {
  if (MonoPull* pool = pull.get()) {
    for (NPCNode* n : objects_spawned) {
      if (eng::GameObject* o = n->obj.get()) pool->Return(o, n->pull_key);
    }
  }
  objects_spawned.clear();
}
