#include "game/wildlife/NPCBehaviour.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/core/Sounder.h"
#include "game/player/PlayerController.h"
#include "game/ui/InGamePopup.h"
#include "game/wildlife/AnimationEventRef.h"
#include "game/wildlife/HealthIndicator.h"
#include "game/wildlife/MonoPull.h"

TIDEMAW_ENUM(NPCType, {{"Ankylosaurus", NPCType::Ankylosaurus}, {"Brontosaurus", NPCType::Brontosaurus},
                       {"Carnotaurus", NPCType::Carnotaurus}, {"Parasaurolophus", NPCType::Parasaurolophus},
                       {"Spinosaurus", NPCType::Spinosaurus}, {"Stegosaurus", NPCType::Stegosaurus},
                       {"Triceratops", NPCType::Triceratops}, {"Velociraptor", NPCType::Velociraptor},
                       {"Zebra", NPCType::Zebra}, {"Elephant", NPCType::Elephant}, {"Lion", NPCType::Lion},
                       {"Crocodile", NPCType::Crocodile}, {"Wolf", NPCType::Wolf}, {"Snake", NPCType::Snake},
                       {"Mouse", NPCType::Mouse}, {"Boar", NPCType::Boar}, {"Rhinoceros", NPCType::Rhinoceros},
                       {"Hippo", NPCType::Hippo}});
TIDEMAW_ENUM(NPCBehaviour::States, {{"Idle", NPCBehaviour::States::Idle},
                                    {"Walk", NPCBehaviour::States::Walk},
                                    {"Agressive", NPCBehaviour::States::Agressive},
                                    {"Panic", NPCBehaviour::States::Panic}});

TIDEMAW_COMPONENT(NPCBehaviour) {
  d.inherit<Food>();
  d.field("npc_type", &NPCBehaviour::npc_type);
  d.field("coward", &NPCBehaviour::coward);
  d.field("agressive", &NPCBehaviour::agressive);
  d.field("eatable_corpse", &NPCBehaviour::eatable_corpse);
  d.field("reward", &NPCBehaviour::reward);
  d.field("dontDestroy", &NPCBehaviour::dontDestroy);
  d.field("mobility", &NPCBehaviour::mobility);
  d.field("rotation_speed", &NPCBehaviour::rotation_speed);
  d.field("walk_speed", &NPCBehaviour::walk_speed);
  d.field("min_state_time", &NPCBehaviour::min_state_time);
  d.field("max_state_time", &NPCBehaviour::max_state_time);
  d.field("dash_speed", &NPCBehaviour::dash_speed);
  d.field("attack_cd", &NPCBehaviour::attack_cd);
  d.field("attack_range", &NPCBehaviour::attack_range);
  d.field("calm_down_distance", &NPCBehaviour::calm_down_distance);
  d.field("dead_timer", &NPCBehaviour::dead_timer);
  d.field("damage", &NPCBehaviour::damage);
  d.field("max_hp", &NPCBehaviour::max_hp);
  d.field("distanceAgressive", &NPCBehaviour::distanceAgressive);
  d.field("anim", &NPCBehaviour::anim);
  d.field("anim_ref", &NPCBehaviour::anim_ref);
  d.field("indicator", &NPCBehaviour::indicator);
  d.field("head", &NPCBehaviour::head);
  d.field("attack_snd", &NPCBehaviour::attack_snd);
  d.field("hit_snd", &NPCBehaviour::hit_snd);
  d.field("die_snd", &NPCBehaviour::die_snd);
  d.field("player", &NPCBehaviour::player);
  d.field("trans", &NPCBehaviour::trans);
  d.field("target", &NPCBehaviour::target);
  d.field("state", &NPCBehaviour::state);
  d.field("speed", &NPCBehaviour::speed);
  d.field("target_rotation", &NPCBehaviour::target_rotation);
  d.field("direction", &NPCBehaviour::direction);
  d.field("sqrMagnitudeToPlayer", &NPCBehaviour::sqrMagnitudeToPlayer);
  d.field("hp", &NPCBehaviour::hp);
  d.method("Init", &NPCBehaviour::Init);
  d.method("ToBattleState", &NPCBehaviour::ToBattleState);
  d.method("ToSimpleState", &NPCBehaviour::ToSimpleState);
  d.method("TakeDamage", &NPCBehaviour::TakeDamage);
  d.method("Attack", &NPCBehaviour::Attack);
  d.method("SetRandomDirection", &NPCBehaviour::SetRandomDirection);
  d.routine("cr_StateTimer", &NPCBehaviour::cr_StateTimer);
  d.routine("cr_CheckRange", &NPCBehaviour::cr_CheckRange);
  d.routine("cr_AttackCD", &NPCBehaviour::cr_AttackCD);
}

namespace {

constexpr float kCheckRangePeriod = 0.6f;
constexpr int kMostSubSteps = 32;  // a long reduced step is walked in at most this many
constexpr float kStandOff = 0.8f;  // of attack_range: where a charge stops
constexpr float kHeadReach = 10;   // m: no animal's head is farther than this from its origin
constexpr float kStillSpeed = 0.05f;  // m/s: less over the ground is standing, for the legs
const eng::vec3 kUp{0, 1, 0};
const eng::vec3 kPopupOffset{2, 2, -2};  // in the head's own axes
constexpr eng::Color kDamageColour{1, 0, 0, 1};

// The rotation about the up axis that faces along `dir`; `fallback` when `dir` has no
// horizontal part.
eng::quat HeadingOf(eng::vec3 dir, eng::quat fallback) {
  if (dir.x * dir.x + dir.z * dir.z < 1e-12f) return fallback;
  return glm::angleAxis(std::atan2(dir.x, dir.z), kUp);
}

eng::quat ReducedToHeading(eng::quat q) { return HeadingOf(q * eng::vec3(0, 0, 1), q); }

eng::quat TurnTowards(eng::quat from, eng::quat to, float t) {
  return glm::normalize(glm::slerp(from, to, std::clamp(t, 0.f, 1.f)));
}

// Sets the world rotation to `next` (from `now`) and moves `forward` along the new facing,
// without building or inverting the parent's matrices: a pooled animal lives under its pool
// category, and this runs for every animal every physics step. The parent's rotation follows
// from `now` and the own local rotation; a move converts through the parent's scale, which is
// exact for a parent chain that scales along its own axes (pool categories do not scale).
void Pose(eng::Transform& t, eng::quat now, eng::quat next, float forward) {
  const eng::GameObject* parent = t.gameObject()->parent();
  const eng::quat toLocal = parent ? glm::inverse(now * glm::inverse(t.localRotation())) : eng::quat(1, 0, 0, 0);
  t.setLocalRotation(toLocal * next);
  if (forward == 0) return;
  eng::vec3 step = toLocal * (next * eng::vec3(0, 0, forward));
  if (parent) {
    const eng::vec3 s = parent->transform().lossyScale();
    if (s.x == 0 || s.y == 0 || s.z == 0) return;
    step /= s;
  }
  t.setLocalPosition(t.localPosition() + step);
}

}  // namespace

// ---- properties ------------------------------------------------------------------------------

float NPCBehaviour::DistanceToPlayer() const {
  const PlayerController* p = player.get();
  if (!p) return std::numeric_limits<float>::infinity();
  const eng::Transform* h = head.get();
  const eng::vec3 from = (h ? *h : transform()).position();
  return glm::distance(from, p->position());
}

void NPCBehaviour::SetAnimBool(const char* name, bool v) {
  if (eng::Animator* a = anim.get()) a->setBool(name, v);
}

void NPCBehaviour::Idle(bool v) {
  idle_ = v;
  SetAnimBool("Idle", v);
}
bool NPCBehaviour::Walk() const { return !idle_; }
void NPCBehaviour::Walk(bool v) { Idle(!v); }
bool NPCBehaviour::Agrro() const { return agrro_; }
void NPCBehaviour::Agrro(bool v) {
  agrro_ = v;
  SetAnimBool("Agrro", v);
}
bool NPCBehaviour::AttackRange() const { return attackRange_; }
void NPCBehaviour::AttackRange(bool v) {
  attackRange_ = v;
  SetAnimBool("AttackRange", v);
}

// ---- faults ----------------------------------------------------------------------------------

void NPCBehaviour::ReportFault(uint32_t fault, const char* what) {
  if (faults_ & fault) return;
  faults_ |= fault;
  eng::log::warn(gameObject()->path() + ": NPCBehaviour " + what);
}

bool NPCBehaviour::Usable() const { return gameObject() && gameObject()->activeInHierarchy(); }

eng::Transform& NPCBehaviour::HeadTransform() {
  if (eng::Transform* h = head.get()) return *h;
  ReportFault(kNoHead, "has no head; its own position stands in");
  return transform();
}

void NPCBehaviour::PlaySound(const std::string& name) {
  if (name.empty()) return;
  if (Sounder* s = Sounder::Instance.get()) {
    s->Play(name);
  } else {
    ReportFault(kNoSounder, "finds no Sounder; its sounds stay silent");
  }
}

// ---- life ------------------------------------------------------------------------------------

// The relay is this animal's own: bound as the animal is made (or at its first spawn), it stays
// bound each time the pool hands the animal out again.
void NPCBehaviour::BindRelay() {
  AnimationEventRef* relay = anim_ref.get();
  if (!relay || relay->Has("Attack")) return;
  eng::Ref<NPCBehaviour> self(this);
  relay->Init({AnimationEventRef::Callback{"Attack", [self] {
                                              if (NPCBehaviour* n = self.get()) n->Attack();
                                            }}});
}

void NPCBehaviour::prepare() {
  if (obj_interractable_type != InterractableType::Food) BindRelay();
}

void NPCBehaviour::Init() {
  trans = &transform();
  stepRandom_.seed(uint64_t(eng::random().range(0, std::numeric_limits<int>::max())));  // each time it is handed out
  hp = max_hp;
  player = PlayerController::Instance();
  if (obj_interractable_type == InterractableType::Food || !anim_ref) return;

  BindRelay();
  if (HealthIndicator* bar = indicator.get()) {
    bar->Init();
    bar->value(1);
    bar->Show();
  } else {
    ReportFault(kNoIndicator, "has no health bar (indicator)");
  }
  if (!anim) ReportFault(kNoAnimator, "has no animator (anim); it moves without animations");
  if (!player) ReportFault(kNoPlayer, "finds no player; it never turns on anyone");

  stopAllRoutines();
  stateTimers_ = {};
  timersUntracked_ = false;
  measured_ = false;  // handed out at a new place
  BeginStateTimer();
  if (isActiveAndEnabled()) startRoutine(cr_CheckRange(), "cr_CheckRange");
  // Re-entering the current state: the scene's state on a first spawn, afterwards the one it
  // was taken back in (Idle when alive; a corpse keeps the state it died in).
  SetState(state);
  Idle(true);
  enable_to_eat = false;
}

void NPCBehaviour::BeginStateTimer() {
  if (!isActiveAndEnabled()) return;
  const eng::RoutineId id = startRoutine(cr_StateTimer(), "cr_StateTimer");
  if (!id) return;
  eng::RoutineScheduler& r = eng::scene().routines();
  for (eng::RoutineId& slot : stateTimers_) {
    if (!slot || !r.running(slot)) {
      slot = id;
      return;
    }
  }
  // At most three run at once (two after Init, and a third while one of them ends); should
  // that ever change, stopping by name still finds every one.
  timersUntracked_ = true;
}

// By id: stopping by name walks every routine of the scene.
void NPCBehaviour::StopStateTimers() {
  for (eng::RoutineId& slot : stateTimers_) {
    if (slot) stopRoutine(slot);
    slot = {};
  }
  if (timersUntracked_) stopRoutine("cr_StateTimer");
  timersUntracked_ = false;
}

void NPCBehaviour::SetState(States val) {
  if (hp <= 0) return;  // a dead animal keeps its state
  state = val;
  switch (val) {
    case States::Idle:
      Idle(true);
      Agrro(false);
      speed = 0;
      BeginStateTimer();  // not while switched off: taken back into the pool
      break;
    case States::Walk:
      Walk(true);
      Agrro(false);
      speed = walk_speed;
      SetRandomDirection();
      BeginStateTimer();
      break;
    case States::Agressive:
      Agrro(true);
      speed = dash_speed;
      if (PlayerController* p = player.get()) target = &p->transform();
      StopStateTimers();
      break;
    case States::Panic:
      Agrro(true);
      speed = dash_speed;
      SetRandomDirection();
      AwayFromPlayer();
      StopStateTimers();
      break;
  }
}

void NPCBehaviour::ToBattleState() {
  if (Calm()) Provoke();
}

void NPCBehaviour::ToSimpleState() {
  if (!Calm()) SetState(States::Idle);
}

void NPCBehaviour::SetRandomDirection() {
  const eng::vec3 p = eng::random().onUnitSphere();
  direction = eng::vec3(p.x, 0, p.z);
  target_rotation = HeadingOf(direction, target_rotation);
}

// Flight stays random but never runs at the crocodile: a heading from the half that points
// towards it is turned round, so every heading of the other half stays equally likely.
void NPCBehaviour::AwayFromPlayer() {
  const PlayerController* p = player.get();
  if (!p) return;
  const eng::vec3 away = transform().position() - p->position();
  if (direction.x * away.x + direction.z * away.z >= 0) return;
  direction = -direction;
  target_rotation = HeadingOf(direction, target_rotation);
}

// ---- routines --------------------------------------------------------------------------------

eng::Routine NPCBehaviour::cr_StateTimer() {
  co_await eng::WaitSeconds{eng::random().range(min_state_time, max_state_time)};
  const float roll = eng::random().value();
  // value() may return exactly 1: a mobility of 1 still means "always walk".
  SetState(roll < mobility || mobility >= 1 ? States::Walk : States::Idle);
}

eng::Routine NPCBehaviour::cr_CheckRange() {
  for (;;) {
    if (Agrro()) {
      const float d = DistanceToPlayer();
      if (state == States::Agressive) AttackRange(d < attack_range);
      if (d > calm_down_distance) SetState(States::Idle);
    }
    co_await eng::WaitSeconds{kCheckRangePeriod};
  }
}

eng::Routine NPCBehaviour::cr_AttackCD() {
  co_await eng::WaitSeconds{attack_cd};
  if (eng::Animator* a = anim.get()) a->setTrigger("AttackEnable");
}

// ---- physics step ----------------------------------------------------------------------------

eng::Animator* NPCBehaviour::StepAnimator() {
  eng::Animator* a = anim.get();
  if (a && a != idsOf_) {  // found once per animator, not by name every step
    rndId_ = a->floatId("Rnd");
    groundId_ = a->floatId("GroundSpeed");
    idsOf_ = a;
  }
  return a;
}

void NPCBehaviour::fixedUpdate() {
  if (hp <= 0) return;  // a corpse stays where it fell
  eng::Transform& t = transform();
  const eng::vec3 at = t.position();
  const PlayerController* p = player.get();
  if (p) {
    const eng::vec3 d = at - p->position();
    sqrMagnitudeToPlayer = glm::dot(d, d);
  }
  // The step, or on a reduced rate (FarUpdate) the steps it skipped: walked in steps of the
  // physics step all the same, so that it turns and goes as far as it would have.
  const float dt = eng::Time::deltaTime(), step = eng::Time::fixedDeltaTime();
  const int steps = step > 0 && dt > 1.5f * step ? std::min(int(std::lround(dt / step)), kMostSubSteps) : 1;
  // From the animal's own stream, one number a step however many steps a call makes up (and
  // animator or not): so neither its rate nor a scene fault changes the numbers anything else
  // in the scene draws.
  float rnd = 0;
  for (int i = 0; i < steps; ++i) rnd = stepRandom_.value();
  if (eng::Animator* a = StepAnimator()) a->setFloat(rndId_, rnd);
  if (agressive && p && sqrMagnitudeToPlayer < distanceAgressive && Calm()) Provoke();

  // Far off the crocodile no step of this one brings the head within the stand-off: the head's
  // pose (a child's, worked out again after every move) need not be read.
  const float reach = kStandOff * attack_range + std::max({speed, walk_speed, dash_speed}) * dt + kHeadReach;
  clearOfPlayer_ = p && sqrMagnitudeToPlayer > reach * reach;
  MeasureGround(t, t.rotation(), dt);
  for (int i = 0; i < steps; ++i) {
    const eng::quat now = t.rotation();
    if (state == States::Agressive) {
      BattleMovement(t, i == 0 ? at : t.position(), now, dt / float(steps));
    } else {
      SimpleMovement(t, now, dt / float(steps));
    }
  }
}

// A step that would take the head nearer the crocodile than the stand-off, and nearer than
// it is, is not taken: bodies moved straight by position would otherwise end inside one
// another, since the range check that stops a charge runs only every 0.6 s. The stand-off is
// inside `attack_range`, so the next check finds the player in reach and the animal bites.
float NPCBehaviour::KeepOff(eng::quat facing, float forward) {
  if (forward <= 0 || clearOfPlayer_) return forward;
  const PlayerController* p = player.get();
  if (!p) return forward;
  const eng::vec3 h = HeadTransform().position(), c = p->position();
  const eng::vec3 dn = h + facing * eng::vec3(0, 0, forward) - c, dh = h - c;
  const float standOff = kStandOff * attack_range;
  const float nextSqr = glm::dot(dn, dn);
  return nextSqr < standOff * standOff && nextSqr < glm::dot(dh, dh) ? 0.f : forward;
}

// Idle, Walk and Panic: turn towards the chosen heading, go forward at `speed` (0 in Idle).
void NPCBehaviour::SimpleMovement(eng::Transform& t, eng::quat now, float dt) {
  const eng::quat next = TurnTowards(now, target_rotation, dt * rotation_speed);
  Pose(t, now, next, KeepOff(next, speed * dt));
}

// The walk and run play at the pace of the ground the last step really covered along the
// facing (the move and whatever the physics made of it: a slope, a tree), so the feet stand
// still on it; an animal held up or kept off the crocodile has no leg motion. A step longer
// than any run is a placement (a spawn), not a stride.
void NPCBehaviour::MeasureGround(const eng::Transform& t, eng::quat now, float dt) {
  const eng::vec3 at = t.position();
  float ground = 0;
  if (measured_ && dt > 0) {
    const eng::vec3 d = at - lastStepAt_, ahead = now * eng::vec3(0, 0, 1);
    const float flat = std::sqrt(ahead.x * ahead.x + ahead.z * ahead.z);
    if (flat > 1e-4f) ground = (d.x * ahead.x + d.z * ahead.z) / (flat * dt);
    if (std::fabs(ground) > 2 * std::max(walk_speed, dash_speed) + 1) ground = 0;
    if (std::fabs(ground) < kStillSpeed) ground = 0;
  }
  lastStepAt_ = at;
  measured_ = true;
  if (eng::Animator* a = StepAnimator()) a->setFloat(groundId_, ground);
}

void NPCBehaviour::BattleMovement(eng::Transform& t, eng::vec3 at, eng::quat now, float dt) {
  if (const eng::Transform* g = target.get()) target_rotation = HeadingOf(g->position() - at, target_rotation);
  // Inside attack range it stands and keeps facing the player while the animator bites.
  const eng::quat next = ReducedToHeading(TurnTowards(now, target_rotation, dt * rotation_speed));
  Pose(t, now, next, AttackRange() ? 0.f : KeepOff(next, dash_speed * dt));
}

// ---- damage and the bite ---------------------------------------------------------------------

void NPCBehaviour::TakeDamage(int dmg) {
  if (!Usable()) return;  // taken back into the pool while still in someone's list
  if (hp <= 0) return;
  const int before = hp;
  hp = std::clamp(hp - dmg, 0, before);
  ShowDamagePopup(dmg);

  HealthIndicator* bar = indicator.get();
  if (hp <= 0) {
    stopAllRoutines();
    stateTimers_ = {};
    timersUntracked_ = false;
    if (bar) bar->value(0);
    if (eng::Animator* a = anim.get()) a->play("Death");
    if (bar) bar->Hide();
    if (eatable_corpse) enable_to_eat = true;
    PlaySound(die_snd);
    OnDeath.raise(this);
    return;
  }
  PlaySound(hit_snd);
  if (bar) bar->value(max_hp > 0 ? static_cast<float>(hp) / static_cast<float>(max_hp) : 0.f);
  if (Calm()) Provoke();
}

void NPCBehaviour::ShowDamagePopup(int dealt) {
  MonoPull* pool = MonoPull::Instance.get();
  if (!pool) {
    ReportFault(kNoPopupPool, "finds no pool; no damage popup");
    return;
  }
  if (!pool->Has("Popup")) {
    ReportFault(kNoPopupKind, "finds no \"Popup\" kind in the pool; no damage popup");
    return;
  }
  eng::GameObject* go = pool->Pop("Popup");
  InGamePopup* popup = go ? go->getComponent<InGamePopup>() : nullptr;
  if (!popup) {
    ReportFault(kNoPopupComponent, "got a \"Popup\" without InGamePopup; no damage popup");
    if (go) pool->Return(go, "Popup");
    return;
  }
  eng::Transform& h = HeadTransform();
  popup->Show(h.position(), kDamageColour, "-" + std::to_string(dealt), 0);
  go->transform().setPosition(go->transform().position() + h.rotation() * kPopupOffset);
}

void NPCBehaviour::Attack() {
  // A corpse or an animal taken back cannot bite, whatever its animator still does.
  if (!Usable() || hp <= 0) return;
  if (isActiveAndEnabled()) startRoutine(cr_AttackCD(), "cr_AttackCD");
  if (PlayerController* p = player.get()) p->TakeDamege(damage, this);
  PlaySound(attack_snd);
}

void NPCBehaviour::onDestroy() { OnDestroy.raise(this); }
