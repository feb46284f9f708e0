#pragma once
#include <optional>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneLoader.h"
#include "engine/physics/Physics.h"
#include "game/wildlife/IInterractable.h"
#include "game/wildlife/NPCBehaviour.h"

class AnimationEventRef;
class NPCBehaviour;
class PlayerController;

// A crocodile that can join the player's herd. A candidate only stands and offers itself; a
// companion follows the player in formation, joins the player's fights and bites on a cooldown.
// Babies are companions too.
class Ally : public eng::Component, public IInterractable {
 public:
  eng::Event<Ally*> OnTame;
  bool ally = false;
  bool child_flag = false;
  float move_speed = 7;
  float rotation_speed = 1;
  int damage = 5;
  float attack_range_sqr = 9;
  float follow_range_sqr = 225;
  float agrro_time = 5;
  float attack_cd = 2;
  eng::Ref<eng::Animator> anim;
  eng::Ref<AnimationEventRef> anim_event;
  eng::Asset<eng::Prefab> baby_template;
  float current_attack_cd = 0;
  float current_agrro_time = 0;
  eng::Ref<NPCBehaviour> enemy;
  eng::Ref<PlayerController> player;
  eng::Ref<eng::Transform> target;
  bool out_of_range = false;
  eng::quat target_rotation{1, 0, 0, 0};

  // Looks: where a companion may walk and how far behind it may fall before it is brought back.
  eng::LayerMask ground_mask = eng::LayerMask::getMask({"Ground", "Water"});
  eng::LayerMask obstacle_mask = eng::LayerMask::getMask({"Default"});
  float body_radius = 1.2f;  // from its middle to its snout: how far ahead it keeps clear
  float body_width = 1;
  float catch_up_distance = 60;

  InterractableType interractale_type() const override { return InterractableType::Ally; }
  eng::Component* GetMB() override { return this; }

  void AddToHerd();
  void MakeBaby() { child_flag = true; }
  bool AttackingEnemy() const { return bool(enemy); }
  void AE_Attack();
  eng::Routine cr_CheckRange();

  void update() override;
  void fixedUpdate() override;
  void start() override;
  void onEnable() override;

  // Where the companion stands in the herd's formation around the player, in the player's own
  // axes (x right, z forward); slot 0 is the nearest.
  static eng::vec3 FormationOffset(int slot);
  // Puts it on the ground at `where` (searched from well above, so a spot under a hill's
  // surface is lifted out instead of falling through), facing `facing`.
  void PlaceAt(eng::vec3 where, eng::quat facing);
  // Its place in the formation, in the world.
  eng::vec3 SlotPosition() const;
  // The companions and babies of the running scene in the order they joined.
  static const std::vector<eng::Ref<Ally>>& Herd();

 private:
  void OnPlayerFight(NPCBehaviour* animal);
  void StartRangeCheck();
  void EndFight();
  eng::vec3 Steer(eng::vec3 from, eng::vec3 goal);  // the heading to walk, around obstacles and herd mates
  eng::vec3 Slide(eng::vec3 from, eng::vec3 move);
  std::optional<eng::RaycastHit> Blocked(eng::vec3 from, eng::vec3 dir, float reach) const;
  bool InCameraView(eng::vec3 p) const;
  void SetAnimBool(const char* name, bool v);

  int slot_ = 0;            // its place in the formation, by order of joining
  eng::vec3 heading_{0, 0, 1};  // where it walks this step, around obstacles and herd mates
  bool checked_ = false;     // the first range check has run
  bool keeping_ = false;     // walking to its formation place while within follow range
  float avoidTime_ = 0;      // seconds left of a sidestep around an obstacle
  float avoidSide_ = 1;      // +1 right, -1 left
  int flank_ = 1;            // the flank the step test looks along this step
  int feeler_ = 1;           // the side feeler of this step: +1 right, -1 left
  float speed_ = 0;          // walking speed of this step, for the animation
  bool moving_ = false;
  bool warnedNoGround_ = false;
};
