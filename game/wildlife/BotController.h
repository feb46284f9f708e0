#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Routine.h"
#include "game/wildlife/NPCBehaviour.h"

class MonoPull;
class Food;

// Keeps wild animals around the player: spawns from the pool on a ring on open ground, takes
// back the far and the eaten, re-raises their deaths and meals.
class BotController : public eng::Component {
 public:
  struct NPCNode {
    eng::Ref<eng::GameObject> obj;
    std::string pull_key;
    bool inited = false;
    eng::Ref<NPCBehaviour> npc;
    NPCNode(eng::GameObject* o, std::string key);
    eng::vec3 position() const;
    NPCBehaviour* NPC() const { return npc.get(); }
  };

  static inline eng::Ref<BotController> Instance;
  eng::Event<NPCBehaviour*> OnDeath;
  eng::Event<NPCBehaviour*> OnInit;
  eng::Event<NPCBehaviour*> OnSpawn;
  eng::Event<NPCBehaviour*> OnEated;
  float max_spawn_radius = 60;
  float min_spawn_radius = 30;
  float destroy_radius_sqr = 8100;
  int max_objects = 10;
  float respawn_cd = 1;
  eng::LayerMask layer_mask;
  eng::Ref<eng::GameObject> obj_with_allowed_layer;
  std::vector<std::string> keys;
  eng::Ref<MonoPull> pull;
  std::vector<NPCNode*> objects_spawned;
  std::vector<std::unique_ptr<NPCNode>> all_inited_npc;
  eng::Ref<eng::Transform> player;
  static constexpr float _aux_height = 200;

  void Init();
  void OnNPCDie(NPCBehaviour* sender);
  void OnNPCEaten(Food* sender);
  void OnNPCDestroy(NPCBehaviour* sender);
  std::vector<NPCBehaviour*> GetSpawnedObjects() const;
  // The same into `out`, reusing its storage: for a caller that asks every frame.
  void GetSpawnedObjects(std::vector<NPCBehaviour*>& out) const;
  // Only the first `most` of them that still exist, in the same order (a radar of a few dots).
  void GetSpawnedObjects(std::vector<NPCBehaviour*>& out, std::size_t most) const;
  eng::Routine cr_SpawnCD();
  void Spawn();
  eng::vec3 GetRndSpawnPosition(bool& error);
  std::string GetRndObject();
  void ReturnInPull(NPCNode* node);
  void Clear();
  bool InCameraView(eng::vec3 point) const;
  // How many of a kind listed with this share of the keys the pool is filled for when the
  // spawner keeps `out` animals out: short of a run of four standard deviations, at most `out`.
  static int ShareOfOut(int out, double share);

  void onEnable() override;

 private:
  enum Fault : uint32_t {
    kNoKeys = 1u << 0,
    kNoPool = 1u << 1,
    kNoPlayer = 1u << 2,
    kNoAllowedLayer = 1u << 3,
    kNoGround = 1u << 4,
  };
  void ReportFault(uint32_t fault, const std::string& what);
  void ReportKeyFault(const std::string& key, const std::string& what);
  NPCNode* FindOut(const eng::GameObject* obj) const;
  // The handlers on each animal's own events: an animal that is no longer out (taken back,
  // then handed out by someone else) is not the spawner's to report.
  void OnOwnNPCDie(NPCBehaviour* sender);
  void TakeBackFar();
  void Prepare();
  // The spawner's record of a pool instance, made (with its handlers) the first time it is asked.
  NPCNode* Track(eng::GameObject* obj, const std::string& key);
  void Detach(NPCNode& node);

  uint32_t faults_ = 0;
  bool routinePending_ = false;  // Init ran before the spawner was live
  std::vector<std::string> faultyKeys_;  // keys already told about
  std::vector<NPCNode*> pass_;           // the far ones of a take-back pass, kept for reuse
};
