#pragma once
// The sandbox's walker: the horizontal axis turns it, the vertical one walks its rigidbody
// forwards (or slowly back) over the terrain; a jump button or the "Jump" method hops while it
// stands on the ground. Steering by its own heading suits a camera that keeps behind it: a
// stick held to one side is a steady turn, not a chase of the camera's own swing. It drives the animator parameters "Moving"
// and "Speed" when its model has them, and mutes its footsteps loop while it stands.
// A sample of the engine's pieces working together, not the game's player.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"

namespace eng {
class Animator;
class AudioSource;
class Rigidbody;
}  // namespace eng

class SandboxWalker : public eng::Component {
 public:
  float speed = 4;          // m/s forwards at full tilt
  float backSpeed = 1.5f;   // m/s backwards at full tilt
  float turnSpeed = 140;    // degrees per second at full tilt
  float jumpSpeed = 5;      // m/s upwards
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  std::string jumpButton = "Jump";  // empty: only the "Jump" method hops (an on-screen button)
  eng::Ref<eng::AudioSource> footsteps;
  eng::LayerMask groundMask;
  float groundProbe = 0.25f;  // m under its feet still counted as standing
  bool grounded = false;  // as of the last physics step
  bool moving = false;

  void Jump() { jumpWanted_ = true; }

  void start() override;
  void update() override;
  void fixedUpdate() override;

 private:
  bool probeGround() const;
  bool isSelf(const eng::GameObject* go) const;

  eng::Ref<eng::Rigidbody> body_;  // weak: either may be destroyed on its own
  eng::Ref<eng::Animator> animator_;
  bool hasMoving_ = false, hasSpeed_ = false;
  bool jumpWanted_ = false;
  float pace_ = 0;  // m/s along its heading, this step
  float turn_ = 0;  // the stick's turn, this step
  bool hasGround_ = false;
};
