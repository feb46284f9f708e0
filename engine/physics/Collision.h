#pragma once
// What a collision callback is told: the other side, where the two touch and how hard.
#include <array>
#include <cstddef>
#include <span>

#include "engine/core/Math.h"

namespace eng {

class Collider;
class GameObject;
class Rigidbody;

struct ContactPoint {
  vec3 point{0, 0, 0};
  vec3 normal{0, 1, 0};  // points from the other collider towards this one
  float separation = 0;  // negative while the two interpenetrate
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// Passed to onCollisionEnter of each side; valid only during the callback.
struct Collision {
  static constexpr int kMaxContacts = 4;  // Bullet keeps at most four points per pair

  Collider* collider = nullptr;      // the other collider
  Collider* thisCollider = nullptr;  // ours
  GameObject* gameObject = nullptr;  // the other collider's object
  Rigidbody* rigidbody = nullptr;    // the body the other collider moves with; null if static
  // Total impulse the other side applied to this one during the step (N·s), pointing away
  // from the other side. Pushing back with the reverse is -impulse.
  vec3 impulse{0, 0, 0};
  int contactCount = 0;
  std::array<ContactPoint, kMaxContacts> points{};

  std::span<const ContactPoint> contacts() const { return {points.data(), std::size_t(contactCount)}; }
};

}  // namespace eng
