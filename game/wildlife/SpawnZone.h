#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"

class MonoPull;
class Food;

// A fixed place filled from the pool while the player is inside its trigger volume: objects
// dropped on the ground at random points of a disc, all given back when the player leaves.
// An object eaten while out goes back at once.
class SpawnZone : public eng::Component {
 public:
  int max_objects = 0;
  float respawn_cd = 0;
  float activate_radius = 0;
  float spawn_radius = 0;
  eng::LayerMask layer_mask;
  std::vector<std::string> allowed_objects_keys;
  eng::Ref<MonoPull> pull;
  std::vector<eng::Ref<eng::GameObject>> objects_spawned;
  static constexpr float _aux_height = 100;

  void start() override;
  void onTriggerEnter(eng::Collider* other) override;
  void onTriggerExit(eng::Collider* other) override;
  void AttachToGround();

  void Spawn();
  void Clear();
  // The ground under a random point of the disc; `error` when no ground was found there.
  eng::vec3 GetRndSpawnPosition(bool& error);
  std::string GetRndObject();

 private:
  static bool IsPlayer(eng::Collider* other);
  void Listen(eng::GameObject* obj);
  void OnObjectEaten(Food* sender);
  void WarnOnce(uint32_t fault, const std::string& message);
  uint32_t warned_ = 0;  // bit per fault already logged
  std::vector<eng::Ref<Food>> listened_;  // foods whose OnEat this zone already hears
};
