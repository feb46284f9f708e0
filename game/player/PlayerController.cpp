#include "game/player/PlayerController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/ads/VHAdsManager.h"
#include "game/core/MainConroller.h"
#include "game/core/Sounder.h"
#include "game/core/StaticData.h"
#include "game/herd/Ally.h"
#include "game/missions/TaskController.h"
#include "game/player/CD_Button.h"
#include "game/player/DamagePopup.h"
#include "game/player/Indicator.h"
#include "game/player/InterractableSercher.h"
#include "game/ui/PopupInfo.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/Food.h"
#include "game/wildlife/NPCBehaviour.h"

TIDEMAW_COMPONENT(PlayerController) {
  d.field("base_speed", &PlayerController::base_speed);
  d.field("back_speed", &PlayerController::back_speed);
  d.field("rotation_speed", &PlayerController::rotation_speed);
  d.field("jump_speed", &PlayerController::jump_speed);
  d.field("maxVelocityChange", &PlayerController::maxVelocityChange);
  d.field("normal_energy_consume_time", &PlayerController::normal_energy_consume_time);
  d.field("energy_refill_time", &PlayerController::energy_refill_time);
  d.field("hunger_consume_time", &PlayerController::hunger_consume_time);
  d.field("water_consume_time", &PlayerController::water_consume_time);
  d.field("out_of_food_damage", &PlayerController::out_of_food_damage);
  d.field("damage", &PlayerController::damage);
  d.field("jump_target", &PlayerController::jump_target);
  d.field("inter_serch", &PlayerController::inter_serch);
  d.field("camera", &PlayerController::camera);
  d.field("anim", &PlayerController::anim);
  d.field("damage_popup", &PlayerController::damage_popup);
  d.field("btn_eat_image", &PlayerController::btn_eat_image);
  d.field("btn_ally_image", &PlayerController::btn_ally_image);
  d.field("hp_indicator", &PlayerController::hp_indicator);
  d.field("enrg_indicator", &PlayerController::enrg_indicator);
  d.field("hunger_indicator", &PlayerController::hunger_indicator);
  d.field("water_indicator", &PlayerController::water_indicator);
  d.field("jump_button", &PlayerController::jump_button);
  d.field("attack_button", &PlayerController::attack_button);
  d.field("dash_button", &PlayerController::dash_button);
  d.field("drink_spr", &PlayerController::drink_spr);
  d.field("eat_spr", &PlayerController::eat_spr);
  d.field("ally_spr", &PlayerController::ally_spr);
  d.field("baby_spr", &PlayerController::baby_spr);
  d.field("ally_info_popup_delay", &PlayerController::ally_info_popup_delay);
  d.field("jump_cd", &PlayerController::jump_cd);
  d.field("attack_cd", &PlayerController::attack_cd);
  d.field("dash_cd", &PlayerController::dash_cd);
  d.field("dash_time", &PlayerController::dash_time);
  d.field("dash_multipler", &PlayerController::dash_multipler);
  d.field("dash_energy_price", &PlayerController::dash_energy_price);
  d.field("attack_energy_price", &PlayerController::attack_energy_price);
  d.field("jump_energy_price", &PlayerController::jump_energy_price);
  d.field("step_snd", &PlayerController::step_snd);
  d.field("attack_snd", &PlayerController::attack_snd);
  d.field("eat_snd", &PlayerController::eat_snd);
  d.field("drink_snd", &PlayerController::drink_snd);
  d.field("jump_snd", &PlayerController::jump_snd);
  d.field("joystic_value", &PlayerController::joystic_value);
  d.field("motion_speed", &PlayerController::motion_speed);
  d.field("jumping", &PlayerController::jumping);
  d.field("speed_multipler", &PlayerController::speed_multipler);
  d.field("ally_info_popup_enable", &PlayerController::ally_info_popup_enable);
  d.method("Init", &PlayerController::Init);
  d.method("Jump", &PlayerController::Jump);
  d.method("Attack", &PlayerController::Attack);
  d.method("Dash", &PlayerController::Dash);
  d.method("Eat", &PlayerController::Eat);
  d.method("Death", &PlayerController::Death);
  d.method("AddAlly", &PlayerController::AddAlly);
  d.routine("cr_EnergyConsume", &PlayerController::cr_EnergyConsume);
  d.routine("cr_HungerConsume", &PlayerController::cr_HungerConsume);
  d.routine("cr_WaterConsume", &PlayerController::cr_WaterConsume);
  d.routine("cr_DashCD", &PlayerController::cr_DashCD);
  d.routine("cr_AllyPopupInfoTimer", &PlayerController::cr_AllyPopupInfoTimer);
}

namespace {
constexpr float kTurnDeadZone = 0.85f;  // the on-screen stick turns only when pushed hard sideways
constexpr float kStillSpeed = 0.05f;    // m/s: less over the ground is standing, for the legs
constexpr float kCriticalChance = 0.2f;
constexpr int kCriticalFromLevel = 21;
}  // namespace

bool PlayerController::Has(bool present, const char* field) {
  if (present) return true;
  if (!warned_.contains(field)) {  // looked up first: a repeated miss builds no string
    warned_.emplace(field);
    eng::log::warn(gameObject()->path() + ": PlayerController." + field + " is not set; that part is skipped");
  }
  return false;
}

void PlayerController::Play(const eng::Asset<eng::AudioClip>& clip) {
  if (clip.name.empty()) return;
  if (Sounder* s = Sounder::Instance.get()) s->Play(clip.name, 1);
}

void PlayerController::ShowButton(eng::Image* img, bool on) {
  if (img) img->gameObject()->setActive(on);
}

eng::vec3 PlayerController::position() const { return transform().position(); }

// The mission controller is optional: a scene without one leaves this null.
void PlayerController::awake() {
  eng::GameObject* go = eng::scene().find("TaskController");
  taskController = go ? go->getComponent<TaskController>() : nullptr;
}

void PlayerController::Init() {
  instance = this;
  trans = &transform();
  rb = getComponent<eng::Rigidbody>();

  linked_ojects.clear();
  linked_ojects.reserve(InterractableSercher::kRoom);

  indicators = {{StatType::health, hp_indicator},
                {StatType::energy, enrg_indicator},
                {StatType::hunger, hunger_indicator},
                {StatType::water, water_indicator}};

  stats = std::make_unique<PlayerStats>(StaticData::GetStatValue(StatType::health), StaticData::GetStatValue(StatType::energy),
                                        StaticData::GetStatValue(StatType::hunger), StaticData::GetStatValue(StatType::water));
  stats->OnValueChanged.add(this, &PlayerController::UpdateIndicator);
  // Health restored above 0 (food, an upgrade) begins a new life that may end once more.
  stats->OnValueChanged.add([self = eng::Ref<PlayerController>(this)](StatType t, int v) {
    if (t == StatType::health && v > 0 && self) self->dead_ = false;
  });

  if (Has(bool(inter_serch), "inter_serch")) {
    eng::Ref<PlayerController> self(this);
    inter_serch->Init([self](IInterractable* x) { if (self) self->Interractable_Enter(x); },
                      [self](IInterractable* x) { if (self) self->Interractable_Exit(x); });
  }

  StartNeeds();

  if (Has(bool(jump_button), "jump_button")) jump_button->Init(jump_cd);
  if (Has(bool(attack_button), "attack_button")) attack_button->Init(attack_cd);
  if (Has(bool(dash_button), "dash_button")) dash_button->Init(dash_cd);

  BotController* spawner = nullptr;
  if (MainConroller* mc = MainConroller::Instance.get()) spawner = mc->spawn_controller.get();
  if (!spawner) spawner = BotController::Instance.get();
  if (Has(spawner != nullptr, "spawner (MainConroller.spawn_controller)")) spawner->OnDeath.add(this, &PlayerController::OnCorpse);
}

// Routines start only on a live component; an Init that came first is honoured on enabling.
void PlayerController::StartNeeds() {
  if (!isActiveAndEnabled()) {
    needsOwed_ = true;
    return;
  }
  needsOwed_ = false;
  startRoutine("cr_EnergyConsume");
  startRoutine("cr_HungerConsume");
  startRoutine("cr_WaterConsume");
}

void PlayerController::onEnable() {
  if (needsOwed_) StartNeeds();
}

// Routines stop with a disable; a dash cut short must not leave the factor raised.
void PlayerController::onDisable() {
  if (dashDepth_ > 0) {
    dashDepth_ = 0;
    speed_multipler = preDashFactor_;
  }
}

void PlayerController::update() {
  const eng::Input& in = eng::input();
  joystic_value = {in.axis("Horizontal"), in.axis("Vertical")};
  Rotation();
}

void PlayerController::fixedUpdate() {
  DropGone();
  Motion();
}

void PlayerController::Rotation() {
  const float x = joystic_value.x;
  if (x != 0 && std::fabs(x) > kTurnDeadZone) {
    transform().rotate({0, x * rotation_speed * eng::Time::deltaTime(), 0}, eng::Space::Self);
  }
}

void PlayerController::Motion() {
  const eng::Input& in = eng::input();
  const float x = in.axis("Horizontal");
  const float y = in.axis("Vertical");

  motion_speed = 0;
  if (y > 0) motion_speed = y * base_speed * speed_multipler;
  if (y < 0) motion_speed = y * back_speed;  // the dash factor is forward only

  // Fraction of full forward speed; a zero base speed in the scene reads as standing.
  const float ratio = base_speed > 0 ? motion_speed / base_speed : 0;
  if (step_snd) {
    step_snd->mute = motion_speed == 0;
    step_snd->pitch = std::clamp(ratio * 1.5f, 0.1f, 2.0f);
  }

  // The ground the last step really covered along the facing: the move and whatever the
  // physics made of it (a bank or a rock that holds the crocodile back).
  const float dt = eng::Time::fixedDeltaTime();
  const eng::vec3 at = transform().position();
  float ground = 0;
  if (stepped_ && dt > 0) {
    const eng::vec3 ahead = transform().rotation() * eng::vec3(0, 0, 1);
    const eng::vec3 d = at - lastStepAt_;
    const float flat = std::sqrt(ahead.x * ahead.x + ahead.z * ahead.z);
    if (flat > 1e-4f) ground = (d.x * ahead.x + d.z * ahead.z) / (flat * dt);
    // Further than any dash could go is a placement (a mission's start), not a stride.
    if (std::fabs(ground) > 2 * std::max(base_speed * std::max(dash_multipler, 1.f), back_speed) + 1) ground = 0;
  }
  lastStepAt_ = at;
  stepped_ = true;

  transform().translate({0, 0, motion_speed * dt}, eng::Space::Self);

  if (anim) {
    // The legs step only when the crocodile really goes over the ground, at the pace of the
    // ground covered ("GroundSpeed" over what each clip covers), or when it turns on the spot:
    // a sideways push short of turning, a push against a wall or a slide with no push on
    // the stick all leave it standing.
    const bool turning = x != 0 && std::fabs(x) > kTurnDeadZone;
    const bool walking = motion_speed != 0 && ground * motion_speed > 0 && std::fabs(ground) >= kStillSpeed;
    anim->setFloat("GroundSpeed", walking ? ground : 0);
    anim->setFloat("TurnSpeed", turning && !walking ? x * rotation_speed : 0);
    anim->setBool("Moving", walking || turning);
    // "Speed" paces the bite (the legs no longer read it).
    const float pace = anim->isInState(0, "Attack1") ? std::clamp(ratio * 1.2f, 1.0f, 2.0f) : std::clamp(ratio * 1.2f, 0.3f, 2.0f);
    anim->setFloat("Speed", pace);
  }
}

void PlayerController::onCollisionEnter(const eng::Collision&) { jumping = false; }

void PlayerController::Jump() {
  if (jumping || !stats) return;
  stats->AddValue(StatType::energy, -jump_energy_price);
  if (anim) {
    anim->play("Jump");
    const float ratio = base_speed > 0 ? motion_speed / base_speed : 0;
    anim->setFloat("Speed", std::clamp(ratio * 1.2f, 1.2f, 2.0f));
  }
  Play(jump_snd);
  if (Has(bool(rb), "rb (a Rigidbody on the player)") && Has(bool(jump_target), "jump_target")) {
    rb->velocity = (jump_target->position() - transform().position()) * jump_speed;
  }
  jumping = true;
}

void PlayerController::Attack() {
  // The enemy that came into reach last and is still there.
  NPCBehaviour* target = nullptr;
  for (auto it = linked_ojects.rbegin(); it != linked_ojects.rend() && !target; ++it) {
    if (!it->usable() || it->get()->interractale_type() != InterractableType::Enemy) continue;
    target = dynamic_cast<NPCBehaviour*>(it->get());
  }

  if (anim) anim->setTrigger("Attack");
  Play(attack_snd);
  if (!target) return;

  int bite = damage;
  if (StaticData::PlayerLevel >= kCriticalFromLevel && eng::random().value() < kCriticalChance) bite *= 2;
  target->TakeDamage(bite);
  OnAttackEnemy.raise(target);
}

void PlayerController::Dash() {
  if (stats) stats->AddValue(StatType::energy, -dash_energy_price);
  startRoutine("cr_DashCD");
}

// Overlapping dashes share one raised factor: a dash during a dash extends it, and the value
// found before the first one comes back when the last one ends.
eng::Routine PlayerController::cr_DashCD() {
  if (dashDepth_++ == 0) preDashFactor_ = speed_multipler;
  speed_multipler = dash_multipler;
  co_await eng::WaitSeconds{dash_time};
  if (dashDepth_ > 0 && --dashDepth_ == 0) speed_multipler = preDashFactor_;
}

void PlayerController::TakeDamege(int dmg, NPCBehaviour* sender) {
  if (!stats) return;
  stats->AddValue(StatType::health, -dmg);
  // One lose screen, pause and advert per life, however many hits follow.
  if (stats->GetCurrentValue(StatType::health) <= 0 && !dead_) {
    dead_ = true;
    killer_ = sender;
    Death();
  }
  if (sender) OnAttackEnemy.raise(sender);
  if (Has(bool(damage_popup), "damage_popup")) damage_popup->Show();
}

NPCBehaviour* PlayerController::Killer() const { return killer_.get(); }

void PlayerController::Death() {
  if (step_snd) step_snd->mute = true;
  // The crocodile rolls over and lies still; the lose screen pauses the game, so its animator
  // runs on frame time from here.
  if (anim) {
    anim->updateMode = eng::AnimatorUpdateMode::unscaled;
    anim->play("Death");
  }
  MainConroller* mc = MainConroller::Instance.get();
  if (!Has(mc != nullptr, "MainConroller.Instance")) return;
  if (Has(bool(mc->lose_screen), "lose screen (MainConroller.lose_screen)")) mc->lose_screen->setActive(true);
  mc->Pause();
  if (VHAdsManager::Instance) VHAdsManager::Instance->ShowInterstitial();
}

// ---- needs ----

eng::Routine PlayerController::cr_EnergyConsume() {
  if (!stats) co_return;  // started by name before Init
  float t = 0;  // seconds since the last energy change, shared by drain and refill
  co_await eng::NextFrame{};
  for (;;) {
    t += eng::Time::deltaTime();
    if (motion_speed != 0) {
      const float pace = base_speed > 0 ? std::fabs(motion_speed) / base_speed : 1;
      if (t > normal_energy_consume_time / pace) {
        stats->Decriment(StatType::energy);
        t = 0;
      }
    } else if (t > energy_refill_time) {
      stats->Incriment(StatType::energy);
      t = 0;
    }
    co_await eng::NextFrame{};
  }
}

namespace {
// One tick of hunger or water: the need drops, or once empty it costs health and the bar warns.
void needTick(PlayerStats& stats, StatType need, int damage, Indicator* bar) {
  if (stats.GetCurrentValue(need) != 0) {
    stats.Decriment(need);
    if (bar) bar->Panic(false);
  } else {
    stats.AddValue(StatType::health, -damage);
    if (bar) bar->Panic(true);
  }
}
}  // namespace

eng::Routine PlayerController::cr_HungerConsume() {
  if (!stats) co_return;
  const float wait = hunger_consume_time;  // fixed at the start
  for (;;) {
    co_await eng::WaitSeconds{wait};
    needTick(*stats, StatType::hunger, out_of_food_damage, indicators[StatType::hunger].get());
    ShowStarving();
  }
}

eng::Routine PlayerController::cr_WaterConsume() {
  if (!stats) co_return;
  const float wait = water_consume_time;
  for (;;) {
    co_await eng::WaitSeconds{wait};
    needTick(*stats, StatType::water, out_of_food_damage, indicators[StatType::water].get());
    ShowStarving();
  }
}

// An empty need costs health and, by the rules, leaves a crocodile at 0 health alive until a
// hit: the health bar's warning and the message make that state plain. The message comes as
// starving begins and again when health runs out.
void PlayerController::ShowStarving() {
  const bool starving = stats->GetCurrentValue(StatType::hunger) == 0 || stats->GetCurrentValue(StatType::water) == 0;
  const bool noHealth = stats->GetCurrentValue(StatType::health) <= 0;
  if (Indicator* bar = hp_indicator.get()) bar->Panic(starving);
  const bool tell = starving && (!starving_ || (noHealth && !starvedOut_));
  starving_ = starving;
  starvedOut_ = starving && noHealth;
  if (!tell) return;
  MainConroller* mc = MainConroller::Instance.get();
  if (PopupInfo* line = mc ? mc->popup.get() : nullptr) line->Show("Starving");
}

void PlayerController::UpdateIndicator(StatType type, int val) {
  auto it = indicators.find(type);
  Indicator* bar = it != indicators.end() ? it->second.get() : nullptr;
  if (!bar || !stats) return;
  const int max = stats->GetMaxValue(type);
  bar->Value(max > 0 ? float(val) / float(max) : 0.0f);
}

// After an upgrade the stat is raised to its new maximum and filled.
void PlayerController::StatIncreased(StatType s_type) {
  if (!stats) return;
  const int value = StaticData::GetStatValue(s_type);
  stats->SetMaxValue(s_type, value);
  stats->SetCurrentValue(s_type, value);
}

// ---- the reach ----

bool PlayerController::AnyInReach(InterractableType type) const {
  return std::any_of(linked_ojects.begin(), linked_ojects.end(),
                     [type](const InterractableRef& r) { return r.usable() && r.get()->interractale_type() == type; });
}

void PlayerController::Interractable_Enter(IInterractable* x) {
  if (!x) return;
  const InterractableRef ref(x);
  if (std::find(linked_ojects.begin(), linked_ojects.end(), ref) == linked_ojects.end()) linked_ojects.push_back(ref);
  if (x->interractale_type() == InterractableType::Food) EatableFound(x);
  if (x->interractale_type() == InterractableType::Ally) AllyFound(dynamic_cast<Ally*>(x));
}

void PlayerController::Interractable_Exit(IInterractable* x) {
  if (!x) return;
  std::erase(linked_ojects, InterractableRef(x));
  if (x->interractale_type() == InterractableType::Food && !AnyInReach(InterractableType::Food)) {
    ShowButton(btn_eat_image.get(), false);
  }
  if (x->interractale_type() == InterractableType::Ally && !AnyInReach(InterractableType::Ally)) {
    ShowButton(btn_ally_image.get(), false);
  }
}

// A pooled thing switched off in reach gives no exit; it leaves the list here instead, so a
// later bite or meal cannot reach it wherever it is handed out next.
void PlayerController::DropGone() {
  if (linked_ojects.empty()) return;
  const auto gone = std::erase_if(linked_ojects, [](const InterractableRef& r) { return !r.usable(); });
  if (gone && !AnyInReach(InterractableType::Food)) ShowButton(btn_eat_image.get(), false);
  if (gone && !AnyInReach(InterractableType::Ally)) ShowButton(btn_ally_image.get(), false);
}

void PlayerController::EatableFound(IInterractable* sender) {
  if (!sender) return;
  const InterractableRef ref(sender);
  if (std::find(linked_ojects.begin(), linked_ojects.end(), ref) == linked_ojects.end()) return;
  auto* food = dynamic_cast<Food*>(sender);
  if (!food || !food->enable_to_eat) return;
  if (!Has(bool(btn_eat_image), "btn_eat_image")) return;
  const bool water = food->TypeOfFood() == FoodType::WaterSingle || food->TypeOfFood() == FoodType::WaterEndless;
  const eng::Asset<eng::Sprite>& picture = water ? drink_spr : eat_spr;
  btn_eat_image->sprite = picture;
  ShowButton(btn_eat_image.get(), true);
}

// A kill in reach shows the eat button at once; one out of reach shows it when the corpse
// comes into reach.
void PlayerController::OnCorpse(NPCBehaviour* animal) {
  if (animal && animal->eatable_corpse) EatableFound(animal);
}

void PlayerController::Eat() {
  if (!stats) return;
  // What is edible in reach, earliest first; the earliest is eaten.
  std::vector<Food*> edible;
  for (const InterractableRef& r : linked_ojects) {
    if (!r.usable() || r.get()->interractale_type() != InterractableType::Food) continue;
    if (auto* f = dynamic_cast<Food*>(r.get())) edible.push_back(f);
  }
  if (edible.empty()) {
    ShowButton(btn_eat_image.get(), false);
    return;
  }
  Food* meal = edible.front();
  const FoodType kind = meal->TypeOfFood();

  for (const StatValuePair& pair : meal->values) stats->AddValue(pair.type, pair.value);

  switch (kind) {
    case FoodType::WaterSingle:
    case FoodType::WaterEndless:
      Play(drink_snd);
      break;
    case FoodType::FoodSingle:
      std::erase(linked_ojects, InterractableRef(meal));
      meal->Eated();  // its listeners may switch it off or destroy it
      Play(eat_snd);
      break;
    case FoodType::FoodEndless:
      Play(eat_snd);
      break;
  }

  if (anim) anim->setTrigger("Event");
  // The count includes the thing just eaten; endless water keeps the button whatever is left.
  ShowButton(btn_eat_image.get(), edible.size() > 1 || kind == FoodType::WaterEndless);
}

// ---- companions and babies ----

namespace {
constexpr const char* kAllyTooLow = "You must be at lest level {0} to get a new ally";
constexpr const char* kBreedTooLow = "You must be at lest level {0} to breed";
// Every place the player can reach is open and taken: no level to name.
constexpr const char* kHerdFull = "Your herd is full";
constexpr const char* kNoRoomForBabies = "There is no room for more babies";
constexpr float kBabyOffset = 5;  // along the world's right axis from the player

// A place that opens only above the top player level never opens, so it names no level.
std::string Refusal(const char* tooLow, const char* full, int next) {
  if (next < 0 || next > StaticData::kMaxPlayerLevel) return full;
  std::string s = tooLow;
  s.replace(s.find("{0}"), 3, std::to_string(next));
  return s;
}
}  // namespace

void PlayerController::ShowAllyRefusal(const std::string& text) {
  if (!ally_info_popup_enable) return;
  MainConroller* mc = MainConroller::Instance.get();
  if (Has(mc && mc->popup, "popup (MainConroller.popup)")) mc->popup->Show(text);
  startRoutine("cr_AllyPopupInfoTimer");
}

void PlayerController::AllyFound(Ally* ally) {
  if (!ally || !StaticData::ally_info) return;
  const InterractableRef ref(ally);
  const auto it = std::find(linked_ojects.begin(), linked_ojects.end(), ref);
  if (it == linked_ojects.end() || !it->usable()) return;
  const AllyInfo& info = *StaticData::ally_info;
  if (ally->ally) {
    if (ally->child_flag) return;  // a baby, or a companion that has bred
    if (info.ChildAllowed()) {
      if (!Has(bool(btn_ally_image), "btn_ally_image")) return;
      btn_ally_image->sprite = baby_spr;
      ShowButton(btn_ally_image.get(), true);
      return;
    }
    ShowAllyRefusal(Refusal(kBreedTooLow, kNoRoomForBabies, info.NextChildLevel()));
    return;
  }
  if (info.AllyAllowed()) {
    if (!Has(bool(btn_ally_image), "btn_ally_image")) return;
    btn_ally_image->sprite = ally_spr;
    ShowButton(btn_ally_image.get(), true);
    return;
  }
  ShowAllyRefusal(Refusal(kAllyTooLow, kHerdFull, info.NextAllyLevel()));
}

eng::Routine PlayerController::cr_AllyPopupInfoTimer() {
  ally_info_popup_enable = false;
  co_await eng::WaitSeconds{ally_info_popup_delay};
  ally_info_popup_enable = true;
}

void PlayerController::AddAlly() {
  // The crocodile that came into reach earliest and is still there and switched on.
  Ally* it = nullptr;
  for (const InterractableRef& r : linked_ojects) {
    if (r.usable() && r.get()->interractale_type() == InterractableType::Ally) {
      it = dynamic_cast<Ally*>(r.get());
      if (it) break;
    }
  }
  ShowButton(btn_ally_image.get(), false);
  if (!it || !StaticData::ally_info) return;
  AllyInfo& info = *StaticData::ally_info;
  if (it->ally) {
    if (!MakeBaby(it)) return;
    info.ChildCount(info.ChildCount() + 1);
  } else {
    it->AddToHerd();
    info.AllyCount(info.AllyCount() + 1);
  }
}

Ally* PlayerController::MakeBaby(Ally* parent) {
  if (!parent) return nullptr;
  parent->child_flag = true;
  if (!parent->baby_template) {
    eng::log::warn(parent->gameObject()->path() + ": Ally.baby_template is not set; no baby is made");
    return nullptr;
  }
  const eng::vec3 at = position() + eng::vec3(kBabyOffset, 0, 0);
  eng::GameObject* go = eng::instantiate(parent->baby_template, at, parent->transform().rotation(), parent->gameObject()->parent());
  if (!go) return nullptr;
  go->transform().setLocalScale(go->transform().localScale() * 0.5f);
  go->setName("Child");
  Ally* baby = go->getComponent<Ally>();
  if (!baby) {
    eng::log::warn(parent->gameObject()->path() + ": its baby_template has no Ally; the copy stays a plain object");
    return nullptr;
  }
  baby->AddToHerd();
  baby->child_flag = true;
  baby->PlaceAt(at, parent->transform().rotation());
  return baby;
}
