#pragma once
// Scene queries and world settings for game code. Queries see bodies where the last physics
// step left them (and colliders added since, where their objects are now); call
// syncTransforms() first to see direct transform moves made since that step.
#include <limits>
#include <optional>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"

namespace eng {

class Collider;
class GameObject;
class Rigidbody;

// Whether a query sees trigger colliders.
enum class QueryTriggers { Ignore, Collide };

struct RaycastHit {
  vec3 point{0, 0, 0};
  vec3 normal{0, 1, 0};
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the body the collider moves with; null for static ones
  GameObject* gameObject() const;
};

class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // Nearest hit along the ray within maxDistance among colliders on the mask's layers.
  static std::optional<RaycastHit> raycast(vec3 origin, vec3 direction, float maxDistance = kInfinity,
                                           LayerMask mask = {}, QueryTriggers triggers = QueryTriggers::Ignore);
  // Every hit, nearest first (one per collider).
  static std::vector<RaycastHit> raycastAll(vec3 origin, vec3 direction, float maxDistance = kInfinity,
                                            LayerMask mask = {}, QueryTriggers triggers = QueryTriggers::Ignore);
  // Colliders touching or inside the sphere, in creation order.
  static std::vector<Collider*> overlapSphere(vec3 center, float radius, LayerMask mask = {},
                                              QueryTriggers triggers = QueryTriggers::Ignore);

  // Height of the highest terrain surface straight under (or over) a point; none off every
  // terrain. Terrains as the last physics step found them.
  static std::optional<float> terrainHeight(vec3 point);

  static vec3 gravity();
  static void setGravity(vec3 g);
  // Pushes direct transform moves into the world now, without stepping.
  static void syncTransforms();
};

}  // namespace eng
