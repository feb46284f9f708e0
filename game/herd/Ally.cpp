#include "game/herd/Ally.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/view/Camera.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/AnimationEventRef.h"
#include "game/wildlife/NPCBehaviour.h"

TIDEMAW_COMPONENT(Ally) {
  d.field("ally", &Ally::ally);
  d.field("child_flag", &Ally::child_flag);
  d.field("move_speed", &Ally::move_speed);
  d.field("rotation_speed", &Ally::rotation_speed);
  d.field("damage", &Ally::damage);
  d.field("attack_range_sqr", &Ally::attack_range_sqr);
  d.field("follow_range_sqr", &Ally::follow_range_sqr);
  d.field("agrro_time", &Ally::agrro_time);
  d.field("attack_cd", &Ally::attack_cd);
  d.field("anim", &Ally::anim);
  d.field("anim_event", &Ally::anim_event);
  d.field("baby_template", &Ally::baby_template);
  d.field("current_attack_cd", &Ally::current_attack_cd);
  d.field("current_agrro_time", &Ally::current_agrro_time);
  d.field("enemy", &Ally::enemy);
  d.field("target", &Ally::target);
  d.field("out_of_range", &Ally::out_of_range);
  d.field("ground_mask", &Ally::ground_mask);
  d.field("obstacle_mask", &Ally::obstacle_mask);
  d.field("body_radius", &Ally::body_radius);
  d.field("body_width", &Ally::body_width);
  d.field("catch_up_distance", &Ally::catch_up_distance);
  d.method("AddToHerd", &Ally::AddToHerd);
  d.method("MakeBaby", &Ally::MakeBaby);
  d.method("AE_Attack", &Ally::AE_Attack);
  d.routine("cr_CheckRange", &Ally::cr_CheckRange);
}

namespace {

const eng::vec3 kUp{0, 1, 0};

// Formation: rows of three pairs either side of the player, the first row abreast of it (the
// inner pair a little ahead, the outer ones a little back) so the nearest walk in the follow
// camera's view; the next rows far enough back to be behind the camera, never beside it.
constexpr int kRowPairs = 3;
constexpr float kSideGap = 4.5f, kAhead = 1, kStagger = 2, kRowGap = 12;
// Brought back after falling far behind: to a spot this far behind the player, out of the
// follow camera's view (the camera trails the player by about 7.5 m), not straight into its place.
constexpr float kCatchUpBack = 12;
// Walking to its place: it sets off when more than kLeave from it and stops within kArrive, so
// a place that drifts a little with the player does not start and stop it every step.
constexpr float kLeave = 2.5f, kArrive = 1.0f;
constexpr float kSlowDown = 5;          // within this of its goal it slows: at 1/5 of it, a fifth of its speed
constexpr float kPlayerStill = 0.5f;    // m/s: the player counts as standing below this
constexpr float kCatchUpPace = 1.4f;    // following, it may trot this much faster to stay in its place
constexpr float kMinStep = 0.3f;        // m/s: slower than this it stands rather than shuffles
constexpr float kPersonalSpace = 3.0f;  // it steps around the player rather than into it
constexpr float kMateSpace = 3.0f;      // and keeps this far from other herd members
constexpr float kFeelerAhead = 0.7f;    // seconds of walking a feeler ray looks ahead
constexpr float kSidestep = 0.5f;       // seconds a sidestep lasts after the obstacle was last seen
constexpr float kSidestepAngle = 70;    // degrees off its way while it passes an obstacle
constexpr float kFeelerSide = 35;       // degrees of the side feelers
constexpr float kChest = 0.6f;          // height of the feeler rays
constexpr float kGroundProbeUp = 3, kGroundProbeDown = 8;
constexpr float kPlaceProbe = 400;      // a restore searches the ground from this far above

std::vector<eng::Ref<Ally>>& herdList() {
  static std::vector<eng::Ref<Ally>> herd;
  return herd;
}

eng::quat HeadingOf(eng::vec3 dir, eng::quat fallback) {
  if (dir.x * dir.x + dir.z * dir.z < 1e-12f) return fallback;
  return glm::angleAxis(std::atan2(dir.x, dir.z), kUp);
}

eng::vec3 Flat(eng::vec3 v) { return {v.x, 0, v.z}; }

eng::vec3 Rotated(eng::vec3 dir, float degrees) { return glm::angleAxis(glm::radians(degrees), kUp) * dir; }

}  // namespace

const std::vector<eng::Ref<Ally>>& Ally::Herd() { return herdList(); }

eng::vec3 Ally::FormationOffset(int slot) {
  const int row = slot / (2 * kRowPairs), pair = slot % (2 * kRowPairs) / 2;
  const float side = slot % 2 ? -1.f : 1.f;
  return {side * kSideGap * float(pair + 1), 0, kAhead - kStagger * float(pair) - kRowGap * float(row)};
}

eng::vec3 Ally::SlotPosition() const {
  if (!player) return transform().position();
  const eng::Transform& p = player->transform();
  return p.position() + HeadingOf(p.forward(), eng::quat(1, 0, 0, 0)) * FormationOffset(slot_);
}

void Ally::start() {
  // Candidates stand where the scene put them; a hand-placed one floating a little above the
  // ground (or sunk into it) is set onto it.
  if (!ally) PlaceAt(transform().position(), transform().rotation());
}

void Ally::AddToHerd() {
  ally = true;
  player = PlayerController::Instance();
  auto& herd = herdList();
  std::erase_if(herd, [](const eng::Ref<Ally>& a) { return !a; });  // the last scene's herd
  if (std::find(herd.begin(), herd.end(), eng::Ref<Ally>(this)) == herd.end()) herd.emplace_back(this);
  slot_ = int(std::find(herd.begin(), herd.end(), eng::Ref<Ally>(this)) - herd.begin());
  if (player) {
    player->OnAttackEnemy.remove(this, &Ally::OnPlayerFight);  // joining twice fights once
    player->OnAttackEnemy.add(this, &Ally::OnPlayerFight);
    if (!target) target = &player->transform();
  } else {
    eng::log::warn(gameObject()->path() + ": Ally joined the herd with no player in the scene");
  }
  OnTame.raise(this);
  if (anim_event) {
    eng::Ref<Ally> self(this);
    anim_event->Init({{"AE_Attack", [self] {
                         if (self) self->AE_Attack();
                       }}});
  }
  StartRangeCheck();
}

// Routines run only on a live component and stop when it goes off: a companion made before it
// woke (a scene that lists the play scene controller first), or switched off and on again,
// starts its range check when it comes on.
void Ally::StartRangeCheck() {
  if (!isActiveAndEnabled()) return;
  stopRoutine("cr_CheckRange");
  startRoutine("cr_CheckRange");
}

void Ally::onEnable() {
  if (ally) StartRangeCheck();
}

void Ally::OnPlayerFight(NPCBehaviour* animal) {
  if (!enemy && animal) enemy = animal;
  if (enemy) target = &enemy->transform();
  SetAnimBool("Agrro", true);
  current_agrro_time = agrro_time;
}

void Ally::EndFight() {
  enemy = nullptr;
  target = player ? &player->transform() : nullptr;
  SetAnimBool("Agrro", false);
}

void Ally::SetAnimBool(const char* name, bool v) {
  if (anim) anim->setBool(name, v);
}

void Ally::update() {
  if (!ally) return;
  const float dt = eng::Time::deltaTime();

  // A foe handed back to the pool (switched off) is not chased wherever it is handed out next.
  if (enemy && !enemy->isActiveAndEnabled()) {
    enemy = nullptr;
    target = player ? &player->transform() : nullptr;
  }

  if (current_agrro_time > 0) current_agrro_time -= dt;
  else EndFight();

  if (current_attack_cd > 0) current_attack_cd -= dt;
  else if (anim) anim->setTrigger("AttackEnable");

  if (!target) return;
  eng::Transform& t = transform();
  const eng::quat now = t.rotation();
  // Walking, it faces where it walks (around what is in the way); standing, what it is after.
  const eng::vec3 look = moving_ ? heading_ : Flat(target->position() - t.position());
  target_rotation = HeadingOf(look, now);
  const eng::quat turned = glm::normalize(glm::slerp(now, target_rotation, std::clamp(eng::Time::fixedDeltaTime() * rotation_speed, 0.f, 1.f)));
  t.setRotation(HeadingOf(turned * eng::vec3(0, 0, 1), now));
}

// A static thing (rock, trunk, wall) along a ray from its chest; bodies get out of the way.
std::optional<eng::RaycastHit> Ally::Blocked(eng::vec3 from, eng::vec3 dir, float reach) const {
  auto hit = eng::Physics::raycast(from + kUp * kChest, dir, reach, obstacle_mask);
  if (hit && hit->rigidbody) return std::nullopt;
  return hit;
}

eng::vec3 Ally::Steer(eng::vec3 from, eng::vec3 goal) {
  eng::vec3 dir = Flat(goal - from);
  const float len = glm::length(dir);
  if (len < 1e-4f) return heading_;
  dir /= len;

  // Feelers ahead, straight on each step and to one side in turn. The side to pass on is
  // chosen once per obstacle and kept until it is clear, so it does not weave.
  const float reach = std::min(body_radius + move_speed * kFeelerAhead, len + body_radius);
  feeler_ = -feeler_;
  const float sideAngle = kFeelerSide * float(feeler_);
  const bool sideHit = bool(Blocked(from, Rotated(dir, sideAngle), reach));
  const auto ahead = Blocked(from, dir, reach);
  if ((sideHit || ahead) && avoidTime_ <= 0) {
    if (ahead) {
      const float cross = ahead->normal.x * dir.z - ahead->normal.z * dir.x;
      avoidSide_ = std::fabs(cross) > 0.05f ? (cross > 0 ? -1.f : 1.f) : (slot_ % 2 ? -1.f : 1.f);
    } else {
      avoidSide_ = sideAngle > 0 ? -1.f : 1.f;  // blocked on the right: pass on the left
    }
  }
  if (sideHit || ahead) avoidTime_ = kSidestep;
  if (avoidTime_ > 0) {
    avoidTime_ -= eng::Time::fixedDeltaTime();
    dir = Rotated(dir, kSidestepAngle * avoidSide_);
  }

  // Room for the player and the herd mates.
  eng::vec3 push{0, 0, 0};
  auto keepAway = [&](eng::vec3 other, float space) {
    eng::vec3 away = Flat(from - other);
    const float d2 = glm::dot(away, away);
    if (d2 >= space * space || d2 < 1e-6f) return;
    const float d = std::sqrt(d2);
    push += away / d * (1 - d / space) * 2.f;
  };
  if (player) keepAway(player->transform().position(), kPersonalSpace);
  for (const eng::Ref<Ally>& mate : herdList()) {
    if (mate && mate.get() != this) keepAway(mate->transform().position(), kMateSpace);
  }
  dir += push;
  const float l = glm::length(dir);
  return l > 1e-4f ? dir / l : heading_;
}

// The step it takes along its facing, slid along a static face it would walk into: it never
// walks into a rock or a trunk, whatever its steering says. The middle of its body is tested
// each step and one flank in turn, so a thin trunk off its middle line is met too.
eng::vec3 Ally::Slide(eng::vec3 from, eng::vec3 move) {
  const float len = glm::length(move);
  if (len < 1e-6f) return move;
  const eng::vec3 dir = move / len;
  const float reach = body_radius + len;
  flank_ = -flank_;
  const eng::vec3 side = eng::vec3(dir.z, 0, -dir.x) * (0.5f * body_width * float(flank_));
  auto hit = Blocked(from, dir, reach);
  if (!hit) hit = Blocked(from + side, dir, reach);
  if (!hit) return move;
  eng::vec3 along = Flat(dir - hit->normal * glm::dot(dir, hit->normal));
  const float l = glm::length(along);
  if (l < 1e-3f) return {0, 0, 0};
  along /= l;
  return Blocked(from, along, reach) || Blocked(from + side, along, reach) ? eng::vec3(0) : along * (len * l);
}

void Ally::fixedUpdate() {
  moving_ = false;
  speed_ = 0;
  if (!ally || !target) {
    if (anim && ally) anim->setBool("Moving", false);
    return;
  }
  eng::Transform& t = transform();
  const eng::vec3 pos = t.position();
  const bool fighting = bool(enemy);
  const eng::vec3 goal = fighting ? target->position() : SlotPosition();
  const float toGoal = glm::length(Flat(goal - pos));

  // Following, it moves with the player and makes up the distance to its place on top, so it
  // keeps its place on the move: the way it wants to go is the player's velocity plus a pull
  // towards its place, which fades over the last kSlowDown metres. A place just behind it then
  // slows it down instead of turning it round.
  eng::vec3 want = toGoal > 1e-4f ? Flat(goal - pos) / toGoal * (move_speed * std::min(1.f, toGoal / kSlowDown)) : eng::vec3(0);
  bool walk = out_of_range;
  if (fighting) {
    want = toGoal > 1e-4f ? Flat(goal - pos) / toGoal * move_speed : eng::vec3(0);
    // Within biting distance it stops, instead of climbing onto its foe for the rest of the second.
    if (toGoal * toGoal < attack_range_sqr * 0.6f) walk = false;
  } else {
    const float carried = player ? player->motion_speed : 0.f;
    const bool playerMoves = std::fabs(carried) > kPlayerStill;
    if (player) want += HeadingOf(player->transform().forward(), eng::quat(1, 0, 0, 0)) * eng::vec3(0, 0, carried);
    if (checked_) {
      // With the player standing, it sets off only some way from its place and stops close to
      // it, so a place that drifts a little does not start and stop it every step.
      keeping_ = playerMoves || (keeping_ ? toGoal > kArrive : toGoal > kLeave);
      walk = (walk || keeping_) && (playerMoves || toGoal > kArrive);
    }
  }
  const float wanted = glm::length(want);
  if (wanted < kMinStep) walk = false;

  if (walk) {
    heading_ = Steer(pos, pos + want);
    const eng::vec3 facing = Flat(t.forward());
    const float fl = glm::length(facing);
    // It turns before it walks off sideways: full pace only when facing where it goes.
    const float along = fl > 1e-4f ? std::max(0.f, glm::dot(facing / fl, heading_)) : 0.f;
    speed_ = std::min(wanted, fighting ? move_speed : move_speed * kCatchUpPace) * along;
    moving_ = true;  // also while it only turns towards its way
    if (speed_ > 0) {
      const eng::vec3 step = Slide(pos, facing / fl * (speed_ * eng::Time::fixedDeltaTime()));
      speed_ = glm::length(step) / eng::Time::fixedDeltaTime();
      t.setPosition(pos + step);
    }
  }
  // Down to the ground it walks on (or the water it swims in).
  const eng::vec3 at = t.position();
  if (auto hit = eng::Physics::raycast(at + kUp * kGroundProbeUp, -kUp, kGroundProbeUp + kGroundProbeDown, ground_mask)) {
    if (std::fabs(hit->point.y - at.y) > 1e-4f) t.setPosition({at.x, hit->point.y, at.z});
  } else {
    PlaceAt(at, t.rotation());  // off a ledge or under the ground: found from above
  }

  if (anim) {
    // The walk plays at the pace of the ground really covered, so its feet stand still.
    const bool walking = speed_ > 0.2f;
    anim->setBool("Moving", walking);
    anim->setFloat("GroundSpeed", walking ? speed_ : 0.f);
  }
}

eng::Routine Ally::cr_CheckRange() {
  co_await eng::WaitSeconds{1};
  for (;;) {
    if (ally && target) {
      const eng::vec3 d = target->position() - transform().position();
      const float d2 = glm::dot(d, d);
      const float limit = enemy ? attack_range_sqr : follow_range_sqr;
      out_of_range = d2 > limit;
      SetAnimBool("InterractRange", d2 <= limit);
      checked_ = true;
      // Left far behind (stuck, or the player ran off): brought back to its place unseen.
      if (!enemy && player && d2 > catch_up_distance * catch_up_distance && !InCameraView(transform().position())) {
        const eng::Transform& p = player->transform();
        const eng::vec3 off = FormationOffset(slot_);
        const eng::vec3 spot = p.position() + HeadingOf(p.forward(), eng::quat(1, 0, 0, 0)) * eng::vec3(off.x, 0, off.z - kCatchUpBack);
        if (!InCameraView(spot)) {
          PlaceAt(spot, p.rotation());
          keeping_ = false;
        }
      }
    }
    co_await eng::WaitSeconds{1};
  }
}

bool Ally::InCameraView(eng::vec3 p) const {
  const eng::Camera* cam = player ? player->camera.get() : nullptr;
  if (!cam || !cam->isActiveAndEnabled()) return false;
  const eng::Transform& c = cam->transform();
  const eng::vec3 to = p - c.position();
  const float dist = glm::length(to);
  if (dist > cam->farClip) return false;
  if (dist < 1e-3f) return true;
  // A cone as wide as a 16:9 view, with a body's margin.
  const float half = std::atan(std::tan(glm::radians(cam->fov) * 0.5f) * 16.f / 9.f) + std::atan2(body_radius * 2, dist);
  return glm::dot(to / dist, c.forward()) > std::cos(half);
}

void Ally::PlaceAt(eng::vec3 where, eng::quat facing) {
  eng::Transform& t = transform();
  eng::vec3 at = where;
  if (auto hit = eng::Physics::raycast({where.x, where.y + kPlaceProbe, where.z}, -kUp, kPlaceProbe * 2, ground_mask)) {
    at.y = hit->point.y;
  } else if (!warnedNoGround_) {
    warnedNoGround_ = true;
    eng::log::warn(gameObject()->path() + ": Ally found no ground under " + std::to_string(where.x) + ", " +
                   std::to_string(where.z) + "; it stays at the height it was put");
  }
  t.setPosition(at);
  t.setRotation(HeadingOf(facing * eng::vec3(0, 0, 1), t.rotation()));
}

void Ally::AE_Attack() {
  if (!enemy) return;
  enemy->TakeDamage(damage);
  current_attack_cd = attack_cd;
}
