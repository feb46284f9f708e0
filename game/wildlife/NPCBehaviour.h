#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/platform/Random.h"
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
//
// `OnDestroy` is raised from `onDestroy`, when the animal's object is destroyed (pooled animals
// never are; a hand-placed one may be, or the whole scene at unload).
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

  void prepare() override;
  void fixedUpdate() override;
  void onDestroy() override;

 private:
  // Scene-data faults are told once per animal, not every step.
  enum Fault : uint32_t {
    kNoAnimator = 1u << 0,
    kNoIndicator = 1u << 1,
    kNoHead = 1u << 2,
    kNoPopupPool = 1u << 3,
    kNoPopupKind = 1u << 4,
    kNoPopupComponent = 1u << 5,
    kNoPlayer = 1u << 6,
    kNoSounder = 1u << 7,
  };
  void ReportFault(uint32_t fault, const char* what);
  void BindRelay();
  bool Usable() const;  // alive and switched on: a pooled animal taken back is left alone
  eng::Transform& HeadTransform();
  void Provoke() { SetState(coward ? States::Panic : States::Agressive); }
  void AwayFromPlayer();
  void MeasureGround(const eng::Transform& t, eng::quat now, float dt);
  float KeepOff(eng::quat facing, float forward);
  void SimpleMovement(eng::Transform& t, eng::quat now, float dt);
  void BattleMovement(eng::Transform& t, eng::vec3 at, eng::quat now, float dt);
  void ShowDamagePopup(int dealt);
  void PlaySound(const std::string& name);
  void SetAnimBool(const char* name, bool v);
  eng::Animator* StepAnimator();  // anim, with the ids of the floats set every step
  void BeginStateTimer();
  void StopStateTimers();

  // The bools this class writes to the animator, mirrored: the animator only ever gets them
  // from here, and reading them back must not depend on its controller having them.
  bool idle_ = true;
  bool agrro_ = false;
  bool attackRange_ = false;
  std::array<eng::RoutineId, 4> stateTimers_{};
  bool timersUntracked_ = false;
  uint32_t faults_ = 0;
  eng::vec3 lastStepAt_{0};  // where the last physics step began: what the legs measure
  bool measured_ = false;
  bool clearOfPlayer_ = false;  // this step cannot take the head near the crocodile
  eng::Random stepRandom_;      // the "Rnd" the animator gets each step
  const eng::Animator* idsOf_ = nullptr;  // the animator rndId_ and groundId_ were found in
  int rndId_ = -1, groundId_ = -1;
};
