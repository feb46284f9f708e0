#pragma once
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "game/wildlife/Food.h"

class AnimationEventRef;
class HealthIndicator;
class PlayerController;

enum class NPCType {
  Ankylosaurus = 0, Brontosaurus = 1, Carnotaurus = 2, Parasaurolophus = 3, Spinosaurus = 4,
  Stegosaurus = 5, Triceratops = 6, Velociraptor = 7, Zebra = 8, Elephant = 9, Lion = 10,
  Crocodile = 11, Wolf = 12, Snake = 13, Mouse = 14, Boar = 15, Rhinoceros = 16, Hippo = 17,
};

// A wild animal: idles and wanders on a timer, charges or flees when provoked, bites through
// its attack animation, dies and leaves a corpse that may be eaten.
class NPCBehaviour : public Food {
 public:
  enum class States { Idle = 0, Walk = 1, Agressive = 2, Panic = 3 };

  eng::Event<NPCBehaviour*> OnDeath;
  eng::Event<NPCBehaviour*> OnDestroy;
  NPCType npc_type = NPCType::Zebra;
  bool coward = false;
  bool agressive = false;
  bool eatable_corpse = true;
  int reward = 0;
  bool dontDestroy = false;
  float mobility = 0.5f;
  float rotation_speed = 2;
  float walk_speed = 1;
  float min_state_time = 2, max_state_time = 6;
  float dash_speed = 4;
  float attack_cd = 1;
  float attack_range = 2;
  float calm_down_distance = 30;
  float dead_timer = 0;
  int damage = 0;
  int max_hp = 10;
  float distanceAgressive = 0;  // squared
  eng::Ref<eng::Animator> anim;
  eng::Ref<AnimationEventRef> anim_ref;
  eng::Ref<HealthIndicator> indicator;
  eng::Ref<eng::Transform> head;
  std::string attack_snd, hit_snd, die_snd;
  eng::Ref<PlayerController> player;
  eng::Ref<eng::Transform> trans;
  eng::Ref<eng::Transform> target;
  States state = States::Idle;
  float speed = 0;
  eng::quat target_rotation{1, 0, 0, 0};
  eng::vec3 direction{0, 0, 0};
  float sqrMagnitudeToPlayer = 0;
  int hp = 0;

  int HP() const { return hp; }
  void HP(int v) { hp = v; }
  bool Dead() const { return hp <= 0; }
  float DistanceToPlayer() const;
  void Idle(bool v);
  bool Walk() const;
  void Walk(bool v);
  bool Agrro() const;
  void Agrro(bool v);
  bool AttackRange() const;
  void AttackRange(bool v);
  bool Calm() const { return state == States::Idle || state == States::Walk; }

  InterractableType interractale_type() const override {
    return enable_to_eat ? InterractableType::Food : InterractableType::Enemy;
  }

  void Init();
  void SetState(States val);
  void ToBattleState();
  void ToSimpleState();
  void TakeDamage(int damage);
  void Attack();
  void SetRandomDirection();

  eng::Routine cr_StateTimer();
  eng::Routine cr_CheckRange();
  eng::Routine cr_AttackCD();

  void fixedUpdate() override;
  void onDestroy() override;
};
