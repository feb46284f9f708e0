#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/view/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "game/player/PlayerStats.h"
#include "game/wildlife/IInterractable.h"

class NPCBehaviour;
class InterractableSercher;
class DamagePopup;
class Indicator;
class CD_Button;
class TaskController;
class Ally;

// The player crocodile: joystick turning and movement, jump, bite, dash, damage and death,
// the drain of its needs and the things in its reach.
class PlayerController : public eng::Component {
 public:
  static inline eng::Ref<PlayerController> instance;
  static PlayerController* Instance() { return instance.get(); }

  eng::Event<NPCBehaviour*> OnAttackEnemy;
  float base_speed = 6;
  float back_speed = 2;
  float rotation_speed = 120;
  float jump_speed = 1;
  float maxVelocityChange = 10;
  float normal_energy_consume_time = 1;
  float energy_refill_time = 0.1f;
  float hunger_consume_time = 2;
  float water_consume_time = 5;
  int out_of_food_damage = 5;
  int damage = 5;
  eng::Ref<eng::Transform> jump_target;  // the marker a jump flies toward
  eng::Ref<InterractableSercher> inter_serch;
  eng::Ref<eng::Camera> camera;
  eng::Ref<eng::Animator> anim;
  eng::Ref<DamagePopup> damage_popup;
  eng::Ref<eng::Image> btn_eat_image, btn_ally_image;
  eng::Ref<Indicator> hp_indicator, enrg_indicator, hunger_indicator, water_indicator;
  eng::Ref<CD_Button> jump_button, attack_button, dash_button;
  eng::Asset<eng::Sprite> drink_spr, eat_spr, ally_spr, baby_spr;
  float ally_info_popup_delay = 15;
  float jump_cd = 1, attack_cd = 0.5f, dash_cd = 3;
  float dash_time = 1;
  float dash_multipler = 2;
  int dash_energy_price = 10;
  int attack_energy_price = 0;
  int jump_energy_price = 5;
  eng::Ref<eng::AudioSource> step_snd;
  eng::Asset<eng::AudioClip> attack_snd, eat_snd, drink_snd, jump_snd;
  eng::Ref<TaskController> taskController;  // the mission controller of the scene, if any
  eng::vec2 joystic_value{0, 0};
  float motion_speed = 0;
  eng::Ref<eng::Transform> trans;  // own transform, set by Init
  bool jumping = false;
  eng::Ref<eng::Rigidbody> rb;
  std::vector<InterractableRef> linked_ojects;
  std::map<StatType, eng::Ref<Indicator>> indicators;
  std::unique_ptr<PlayerStats> stats;
  float speed_multipler = 1;
  bool ally_info_popup_enable = true;

  eng::vec3 position() const;
  PlayerStats& Stats() { return *stats; }

  void awake() override;
  void Init();
  void update() override;
  void fixedUpdate() override;
  void onEnable() override;
  void onDisable() override;
  void onCollisionEnter(const eng::Collision& c) override;
  void Rotation();
  void Motion();
  void Jump();
  void Attack();
  void Dash();
  void TakeDamege(int dmg, NPCBehaviour* sender);
  void Death();
  bool Dead() const { return dead_; }
  NPCBehaviour* Killer() const;  // the animal whose hit ended this life, while it exists

  // Needs (drain and refill) and the stat bars.
  eng::Routine cr_EnergyConsume();
  eng::Routine cr_HungerConsume();
  eng::Routine cr_WaterConsume();
  eng::Routine cr_DashCD();
  void UpdateIndicator(StatType type, int val);
  void ShowStarving();
  void StatIncreased(StatType s_type);

  // The reach: list upkeep, the eat/drink button and eating.
  void Interractable_Enter(IInterractable* x);
  void Interractable_Exit(IInterractable* x);
  void EatableFound(IInterractable* sender);
  void OnCorpse(NPCBehaviour* animal);
  void Eat();

  // Companions and babies: the companion button, taming and breeding.
  void AllyFound(Ally* ally);
  void AddAlly();
  Ally* MakeBaby(Ally* parent);
  eng::Routine cr_AllyPopupInfoTimer();

 private:
  void ShowAllyRefusal(const std::string& text);
  void StartNeeds();
  void DropGone();
  void ShowButton(eng::Image* img, bool on);
  bool AnyInReach(InterractableType type) const;
  bool Has(bool present, const char* field);  // false and one log line per missing field
  void Play(const eng::Asset<eng::AudioClip>& clip);

  bool starving_ = false;    // a need is empty
  bool starvedOut_ = false;  // and health with it
  bool dead_ = false;      // one death per life
  eng::Ref<NPCBehaviour> killer_;
  int dashDepth_ = 0;      // dashes running; the factor returns when the last one ends
  float preDashFactor_ = 1;
  bool needsOwed_ = false;  // Init ran before this component was live
  eng::vec3 lastStepAt_{0};  // where the last physics step began: what the legs measure
  bool stepped_ = false;
  std::set<std::string, std::less<>> warned_;
};
