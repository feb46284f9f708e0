#pragma once
// A simulated body. Its colliders are the live non-trigger colliders on its object and on
// descendants without a Rigidbody of their own. Between steps the fields are the truth:
// writing `velocity`, moving the object's transform or toggling a flag is taken into the
// world at the next step; after each step the world's results are written back.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

namespace detail {
class World;
struct BodySlot;
}  // namespace detail

enum class ForceMode {
  Force,           // N, over the next step
  Acceleration,    // m/s², over the next step, whatever the mass
  Impulse,         // N·s, at once
  VelocityChange,  // m/s, at once, whatever the mass
};

class Rigidbody : public Component {
 public:
  float mass = 1;
  // Each step the velocity is multiplied by 1 / (1 + drag × step); likewise angular.
  float drag = 0;
  float angularDrag = 0.05f;
  bool useGravity = true;
  // Moved only by its transform; pushes dynamic bodies, is not pushed.
  bool isKinematic = false;
  bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
  vec3 velocity{0, 0, 0};         // m/s, world space
  vec3 angularVelocity{0, 0, 0};  // rad/s, world space
  // Far from every PhysicsFocus, leave the Bullet world and move simply (see PhysicsFocus.h).
  bool simplifyFar = false;

  vec3 getVelocity() const { return velocity; }
  void setVelocity(vec3 v) { velocity = v; }
  void addForce(vec3 force, ForceMode mode = ForceMode::Force);
  void setFreezeRotation(bool frozen) { freezeRotationX = freezeRotationY = freezeRotationZ = frozen; }
  // True when Bullet has put the body to rest; any change to it wakes it.
  bool isSleeping() const;
  bool inWorld() const { return slot_ != nullptr; }
  // True while it is far from every focus and moved simply, out of the Bullet world.
  bool isSimplified() const;

  // Makes its record in the physics world ahead of its first activation.
  void prepare() override;
  void onEnable() override;
  void onDisable() override;
  // Far from every focus, a body on a reduced rate is stepped on its due steps only.
  void updateRateChanged() override;
  ~Rigidbody() override;

 private:
  friend class detail::World;
  detail::BodySlot* slot_ = nullptr;
  detail::BodySlot* parked_ = nullptr;  // kept while out of the world, reused when back
  uint64_t serial_ = 0;
  vec3 pendingForce_{0, 0, 0};  // N, applied over the next step
};

}  // namespace eng
