/*
 * Input and motion meet in fixedUpdate, which probes the ground, turns the object, then sets the
 * body's velocity or, without a body, moves the transform. Jump only raises jumpWanted_, which the
 * next fixedUpdate consumes. In the other direction pace_, turn_, moving and grounded are left by
 * the physics step for update to pass to the animator and footsteps.
 */
#include "app/sample/SandboxWalker.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

TIDEMAW_COMPONENT(SandboxWalker) {
  d.field("speed", &SandboxWalker::speed);
  d.field("backSpeed", &SandboxWalker::backSpeed);
  d.field("turnSpeed", &SandboxWalker::turnSpeed);
  d.field("jumpSpeed", &SandboxWalker::jumpSpeed);
  d.field("horizontalAxis", &SandboxWalker::horizontalAxis);
  d.field("verticalAxis", &SandboxWalker::verticalAxis);
  d.field("jumpButton", &SandboxWalker::jumpButton);
  d.field("footsteps", &SandboxWalker::footsteps);
  d.field("groundMask", &SandboxWalker::groundMask);
  d.field("groundProbe", &SandboxWalker::groundProbe);
  d.field("grounded", &SandboxWalker::grounded);
  d.field("moving", &SandboxWalker::moving);
  d.method("Jump", &SandboxWalker::Jump);
}

void SandboxWalker::start() {
  body_ = getComponent<eng::Rigidbody>();
  if (!body_) eng::log::warn("\"" + gameObject()->path() + "\": SandboxWalker has no Rigidbody; it walks by its transform");
  animator_ = gameObject()->getComponentInChildren<eng::Animator>();
  hasMoving_ = animator_ && animator_.get()->hasParameter("Moving");
  hasSpeed_ = animator_ && animator_.get()->hasParameter("Speed");
  hasGround_ = animator_ && animator_.get()->hasParameter("GroundSpeed");
}

void SandboxWalker::update() {
  if (!jumpButton.empty() && eng::input().buttonDown(jumpButton)) Jump();
  if (eng::Animator* a = animator_.get()) {
    if (hasMoving_) a->setBool("Moving", moving);
    if (hasSpeed_) a->setFloat("Speed", std::fabs(pace_));
    // The crocodile's walks play at the pace of the ground covered, its Turn at the turn's.
    if (hasGround_) {
      a->setFloat("GroundSpeed", pace_);
      // Non-zero only when turning on the spot: turn_ 0.5 at turnSpeed 140 gives 70, but any
      // walking pace gives 0.
      a->setFloat("TurnSpeed", pace_ == 0 ? turn_ * turnSpeed : 0.f);
    }
  }
  if (eng::AudioSource* steps = footsteps.get()) steps->mute = !(moving && grounded);
}

// Climbs from go through its parents, so an object nested under this one counts as self too; null
// gives false.
bool SandboxWalker::isSelf(const eng::GameObject* go) const {
  while (go && go != gameObject()) go = go->parent();
  return go != nullptr;
}

bool SandboxWalker::probeGround() const {
  // From a little above the feet, so a foot sunk into a slope still finds it. A mask that takes
  // its own layer sees its own capsule first: then look past it (rare, so the list is no cost).
  const eng::vec3 from = transform().position() + eng::vec3(0, 0.5f, 0);
  // The ray starts 0.5 up, so that height is added back: a groundProbe of 0.25 makes it 0.75 long,
  // ending 0.25 below the position.
  const float reach = 0.5f + groundProbe;
  auto hit = eng::Physics::raycast(from, {0, -1, 0}, reach, groundMask);
  if (!hit || !isSelf(hit->gameObject())) return hit.has_value();
  for (const eng::RaycastHit& h : eng::Physics::raycastAll(from, {0, -1, 0}, reach, groundMask)) {
    if (!isSelf(h.gameObject())) return true;
  }
  return false;
}

void SandboxWalker::fixedUpdate() {
  const float dt = eng::Time::deltaTime();
  const eng::Input& in = eng::input();
  const float turn = std::clamp(in.axis(horizontalAxis), -1.0f, 1.0f);
  const float walk = std::clamp(in.axis(verticalAxis), -1.0f, 1.0f);
  grounded = probeGround();
  // Done before forward() is read below, so this step's walk already follows the new heading.
  if (turn != 0) transform().rotate({0, turn * turnSpeed * dt, 0}, eng::Space::World);
  pace_ = walk * (walk > 0 ? speed : backSpeed);
  turn_ = turn;
  moving = walk != 0 || turn != 0;

  eng::vec3 f = transform().forward();
  f.y = 0;
  const float flat = glm::length(f);
  // Dividing by the flattened length keeps the pace when the object is tilted: length 0.8 and
  // pace_ 4 scale by 5, and 0.8 * 5 is 4 again. Facing straight up or down leaves no heading,
  // hence the zero.
  const eng::vec3 along = flat > 1e-6f ? f * (pace_ / flat) : eng::vec3(0);
  if (eng::Rigidbody* body = body_.get()) {
    eng::vec3 v = body->velocity;
    // Only x and z are replaced, so falling speed carries on in y unless a jump overwrites it.
    v.x = along.x;
    v.z = along.z;
    if (jumpWanted_ && grounded) v.y = jumpSpeed;
    body->velocity = v;
  } else {
    transform().translate(along * dt, eng::Space::World);
  }
  // Cleared even when no jump happened, so a press in mid-air is dropped, not kept for the
  // landing.
  jumpWanted_ = false;
}
