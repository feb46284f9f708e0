#pragma once
// The base of every collider kind. A collider takes part in the physics world while it is
// live (enabled and its object active). Non-trigger colliders become part of the nearest live
// Rigidbody on their object or an ancestor, or stand still as static geometry. A trigger
// collider only reports what overlaps it (onTriggerEnter / onTriggerExit).
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class Rigidbody;
namespace detail {
class World;
struct ColliderSlot;
}  // namespace detail

enum class ShapeType { Box, Sphere, Capsule, Mesh, Terrain };

// A collider's shape as plain values, compared each step to notice changes made by code.
struct ShapeDesc {
  ShapeType type = ShapeType::Box;
  vec3 center{0, 0, 0};
  vec3 size{1, 1, 1};  // box edges; terrain width, height, length
  float radius = 0.5f;
  float height = 2;  // capsule, end to end
  int axis = 1;      // capsule: 0 x, 1 y, 2 z
  int columns = 0, rows = 0;
  const void* data = nullptr;  // mesh vertices / terrain samples in use
  std::size_t count = 0;
  uint64_t version = 0;
  bool operator==(const ShapeDesc&) const = default;
};

class Collider : public Component {
 public:
  bool isTrigger = false;
  vec3 center{0, 0, 0};  // offset of the shape in the object's space

  // The live Rigidbody this collider moves with (own object or an ancestor), or null.
  Rigidbody* attachedRigidbody() const;
  // For a trigger: the colliders inside it now, in creation order. For others: the colliders
  // touching it after the last step. Either way, as of the last physics step.
  std::vector<Collider*> overlapping() const;
  // The same into `out` (cleared first), reusing its storage: for a caller that asks often.
  void overlapping(std::vector<Collider*>& out) const;
  // True while the collider is registered with the physics world.
  bool inWorld() const { return slot_ != nullptr; }
  // Stable creation order within the physics world: the order of contact callbacks.
  uint64_t physicsSerial() const { return serial_; }

  virtual ShapeDesc shapeDesc() const = 0;

  // Builds its record and shape in the physics world ahead of its first activation.
  void prepare() override;
  void onEnable() override;
  void onDisable() override;
  ~Collider() override;

 private:
  friend class detail::World;
  detail::ColliderSlot* slot_ = nullptr;
  detail::ColliderSlot* parked_ = nullptr;  // kept while out of the world, reused when back
  uint64_t serial_ = 0;
  uint32_t epoch_ = 0;  // bumped at each registration; stale events are dropped
};

}  // namespace eng
