#include "tests/bot/MissionBot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/SphereCollider.h"
#include "engine/platform/InputScript.h"
#include "engine/ui/UiClick.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/missions/TaskController.h"
#include "game/player/CD_Button.h"
#include "game/player/PlayerController.h"
#include "game/ui/TutorialController.h"
#include "game/wildlife/Food.h"
#include "game/wildlife/NPCBehaviour.h"

namespace bot {
namespace {

using eng::vec3;

float Flat(vec3 a, vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// It runs from a beast it cannot beat once this near its charge range.
constexpr float kFleeMargin = 2;
// Ground this far outside every such range is calm; nearer, a goal costs more the nearer.
constexpr float kCalmMargin = 8;
float GuardCost(float guard) { return guard < kCalmMargin ? 100 + (kCalmMargin - guard) * 10 : 0; }

// Where the bot roams when nothing it wants is in sight: a loop over open ground, so the
// spawner keeps putting animals out around it.
const vec3 kRoute[] = {{0, 0, -20}, {45, 0, -45}, {60, 0, 10}, {20, 0, 60}, {-40, 0, 45}, {-55, 0, -20}};

}  // namespace

void MissionBot::Note(const std::string& what) {
  if (what == lastNote_) return;
  lastNote_ = what;
  char t[32];
  std::snprintf(t, sizeof t, "%.1f ", eng::Time::time());
  trace_ += t + what + "\n";
  if (trace_.size() > 20000) trace_.erase(0, trace_.size() - 20000);
}

void MissionBot::Stick(float h, float v) {
  eng::Input& in = sim_.engine().input();
  in.setAxis("Horizontal", "bot", h);
  in.setAxis("Vertical", "bot", v);
}

// Down in the next frame, up in the one after, as a key press.
void MissionBot::Press(const std::string& button) {
  const int64_t next = eng::Time::frameCount();
  const std::string text = R"({"events": [{"frame": )" + std::to_string(next) + R"(, "button": ")" + button +
                           R"(", "down": true}, {"frame": )" + std::to_string(next + 1) + R"(, "button": ")" + button +
                           R"(", "down": false}]})";
  auto parsed = eng::InputScript::parse(text, "bot");
  if (!parsed) return;
  sim_.engine().setInputScript(std::move(parsed.script));
  sim_.step(2);
}

bool MissionBot::Tap(const std::string& path) {
  const MainConroller* before = MainConroller::Instance.get();
  if (eng::ui::click(sim_, path)) return true;
  // A button that changes scenes is gone with its scene by the end of the tap.
  sim_.step(1);
  return MainConroller::Instance.get() != before || sim_.scene().name() != MainConroller::kPlayScene;
}

void MissionBot::SkipTutorial() {
  for (TutorialController* t : sim_.scene().findComponents<TutorialController>()) {
    if (eng::GameObject* skip = t->gameObject()->findChild("Skip"); skip && skip->activeInHierarchy()) {
      Tap(skip->path());
      sim_.step(1);
    }
  }
}

void MissionBot::BuyHealth(int level) {
  const auto affordable = [] {
    return StaticData::StatLevels[StatType::health] < 10 &&
           StaticData::GoldCurrent >= StaticData::GetUpgradePrice(StatType::health);
  };
  if (StaticData::StatLevels[StatType::health] >= level || !affordable()) return;
  Tap("HUD/MenuButton");
  sim_.step(1);
  Tap("HUD/GameMenu/Window/Box/Tabs/Upgrades");
  sim_.step(1);
  while (StaticData::StatLevels[StatType::health] < level && affordable()) {
    const int before = StaticData::StatLevels[StatType::health];
    Tap("HUD/GameMenu/Window/Box/Upgrades/Health/Buy");
    sim_.step(1);
    if (StaticData::StatLevels[StatType::health] == before) break;
    Note("bought health level " + std::to_string(StaticData::StatLevels[StatType::health]));
  }
  Tap("HUD/GameMenu/Window/Box/Close");
  sim_.step(2);
}

MissionBot::Outcome MissionBot::Play(double seconds) {
  const double start = eng::Time::time();
  for (;;) {
    MainConroller* main = MainConroller::Instance.get();
    TaskController* tc = main ? main->task_controller.get() : nullptr;
    PlayerController* p = PlayerController::Instance();
    if (tc && tc->Won()) {
      Stick(0, 0);
      return Outcome::Won;
    }
    if (p && p->Dead()) {
      Stick(0, 0);
      const NPCBehaviour* k = p->Killer();
      Note(std::string("died") + (k ? " bitten by a " + k->gameObject()->name() : " of hunger or thirst"));
      return Outcome::Died;
    }
    if (eng::Time::time() - start >= seconds) {
      Stick(0, 0);
      return Outcome::OutOfTime;
    }
    const int64_t frame = eng::Time::frameCount();
    Think();
    if (eng::Time::frameCount() == frame) sim_.step(1);
  }
}

bool MissionBot::Counts(const Task& t, const std::vector<std::string>& keys) const {
  // As the controller counts: only the first entry whose key the thing carries is tried.
  for (const auto& e : t.task_keys_values) {
    if (e && std::find(keys.begin(), keys.end(), e->task_key) != keys.end()) return e->value > 0;
  }
  return false;
}

// Would a stand-up fight with it cost most of a full crocodile's health? (Running from a weak
// animal that is already biting only gets the crocodile bitten in the back.)
bool MissionBot::Dangerous(const NPCBehaviour& npc, const PlayerController& p) const {
  if (npc.Dead() || npc.damage <= 0) return false;
  const int bites = (npc.hp + p.damage - 1) / std::max(1, p.damage);
  const float fight = float(bites) * p.attack_cd;
  const float taken = (fight / std::max(0.2f, npc.attack_cd) + 1) * float(npc.damage);
  return taken >= 0.8f * float(const_cast<PlayerController&>(p).Stats().GetMaxValue(StatType::health));
}

float MissionBot::Wakes(const NPCBehaviour& npc) { return std::sqrt(std::max(0.f, npc.distanceAgressive)); }

float MissionBot::Guard(vec3 at, const PlayerController& p, const Task& t) const {
  float least = 1e9f;
  for (NPCBehaviour* npc : animals_) {
    if (npc->Dead() || !npc->agressive || Counts(t, npc->task_keys) || !Dangerous(*npc, p)) continue;
    least = std::min(least, Flat(npc->transform().position(), at) - Wakes(*npc));
  }
  return least;
}

// In the water, where the eat button drinks instead.
bool MissionBot::Wet(vec3 at) const {
  for (const auto& [centre, radius] : water_) {
    if (Flat(centre, at) < radius + 2) return true;
  }
  return false;
}

bool MissionBot::InReach(const PlayerController& p, const void* component) const {
  for (const auto& r : p.linked_ojects) {
    if (r.usable() && r.component() == component) return true;
  }
  return false;
}

NPCBehaviour* MissionBot::Attacker(PlayerController& p) const {
  for (NPCBehaviour* npc : animals_) {
    if (!npc->Dead() && npc->state == NPCBehaviour::States::Agressive && InReach(p, npc)) return npc;
  }
  return nullptr;
}

MissionBot::Goal MissionBot::Choose(PlayerController& p, TaskController& tc) {
  const Task& t = *tc.Current_task();
  const vec3 me = p.position();
  const vec3 zone = tc.transform().position();
  const bool hasZone = t.ZoneReq();
  const float radius = t.radius;
  PlayerStats& st = p.Stats();
  const bool hungry = st.GetCurrentValue(StatType::hunger) < 30 ||
                      st.GetCurrentValue(StatType::health) < st.GetMaxValue(StatType::health) / 2;

  Goal best;
  float bestScore = 1e9f;
  const auto consider = [&](vec3 where, float score, NPCBehaviour* a, Food* f) {
    if (score < bestScore) {
      bestScore = score;
      best = Goal{where, a, f, false};
    }
  };

  if (t.action_req != TaskAction::Reach) {
    for (NPCBehaviour* npc : animals_) {
      if (!Counts(t, npc->task_keys)) continue;
      const vec3 at = npc->transform().position();
      if (hasZone && Flat(at, zone) > radius - 5) continue;  // the kill must be inside too
      if (t.action_req == TaskAction::Kill && npc->Dead()) continue;
      if (npc->Dead() && (!npc->enable_to_eat || Wet(at))) continue;
      const float guard = Guard(at, p, t);
      if (guard < kFleeMargin) continue;  // it would turn and run before it got there
      // Corpses first for a meal; one that bolted and got away is worth less than a calm
      // one; the mission's own animals are fought even when risky. One a beast lies near
      // is taken only when nothing else is left, the least guarded first.
      const float d = Flat(at, me);
      const bool away = !npc->Dead() && npc->state == NPCBehaviour::States::Panic && d > 8;
      consider(at, (npc->Dead() ? d * 0.5f : d + (away ? 40.f : 0.f)) + GuardCost(guard), npc, nullptr);
    }
    if (t.action_req == TaskAction::Eat) {
      for (Food* f : foods_) {
        if (!Counts(t, f->task_keys)) continue;
        const vec3 at = f->transform().position();
        if ((hasZone && Flat(at, zone) > radius - 1) || Wet(at)) continue;
        const float guard = Guard(at, p, t);
        if (guard < kFleeMargin) continue;
        consider(at, Flat(at, me) * 0.5f + GuardCost(guard), nullptr, f);
      }
    }
  }

  // Hungry or hurt: the nearest meal close by comes before the mission.
  if (hungry) {
    float nearest = 45;
    for (NPCBehaviour* npc : animals_) {
      if (!npc->Dead() || !npc->enable_to_eat || Wet(npc->transform().position())) continue;
      if (Guard(npc->transform().position(), p, t) < kFleeMargin) continue;
      const float d = Flat(npc->transform().position(), me);
      if (d < nearest) {
        nearest = d;
        best = Goal{npc->transform().position(), npc, nullptr, false};
      }
    }
    for (Food* f : foods_) {
      const bool water = f->TypeOfFood() == FoodType::WaterSingle || f->TypeOfFood() == FoodType::WaterEndless;
      if (water || Wet(f->transform().position()) || Guard(f->transform().position(), p, t) < kFleeMargin) continue;
      const float d = Flat(f->transform().position(), me);
      if (d < nearest) {
        nearest = d;
        best = Goal{f->transform().position(), nullptr, f, false};
      }
    }
    // Nothing to eat nearby: something easy to kill and eat.
    if (!best.animal && !best.food && t.action_req == TaskAction::Reach && !hasZone) {
      for (NPCBehaviour* npc : animals_) {
        if (npc->Dead() || !npc->eatable_corpse || Dangerous(*npc, p) || Wet(npc->transform().position())) continue;
        const float d = Flat(npc->transform().position(), me);
        if (d < nearest) {
          nearest = d;
          best = Goal{npc->transform().position(), npc, nullptr, false};
        }
      }
    }
  }
  if (best.animal || best.food) return best;

  if (t.action_req == TaskAction::Reach) {
    if (hasZone) return Goal{zone, nullptr, nullptr, false};
    return Goal{me, nullptr, nullptr, true};  // a timed mission: last it out
  }
  if (hasZone && Flat(me, zone) > radius * 0.6f) return Goal{zone, nullptr, nullptr, false};
  // Roam: round the zone, or along the route, so new animals come out.
  const int legs = int(std::size(kRoute));
  vec3 next = hasZone ? zone + vec3(std::sin(float(wanderLeg_)) * radius * 0.5f, 0, std::cos(float(wanderLeg_)) * radius * 0.5f)
                      : kRoute[wanderLeg_ % legs];
  if (Flat(me, next) < 6) {
    ++wanderLeg_;
    next = hasZone ? zone : kRoute[wanderLeg_ % legs];
  }
  return Goal{next, nullptr, nullptr, false};
}

void MissionBot::Steer(PlayerController& p, vec3 to, bool away, bool chase) {
  const vec3 me = p.position();
  vec3 d = to - me;
  if (away) d = -d;
  const vec3 f = p.transform().forward();
  float turn = std::atan2(d.x, d.z) - std::atan2(f.x, f.z);
  while (turn > float(M_PI)) turn -= 2 * float(M_PI);
  while (turn < -float(M_PI)) turn += 2 * float(M_PI);
  const float deg = turn * 180 / float(M_PI);
  const double now = eng::Time::time();
  if (now < unstickUntil_) {
    Stick(unstickTurn_, 1);
    return;
  }
  const float dist = Flat(to, me);
  const float h = std::clamp(deg / 25.f, -1.f, 1.f);
  const float v = std::fabs(deg) < 60 ? 1.f : 0.25f;
  Stick(h, away || dist > 1.5f ? v : 0.f);

  // Stuck against a trunk or a rock: turn aside and hop.
  if (now - lastMoveCheck_ >= 1.0) {
    if (v > 0.5f && Flat(me, lastPos_) < 1.2f && !away) {
      unstickUntil_ = now + 1.2;
      unstickTurn_ = -unstickTurn_;
      Note("stuck, turning aside");
      if (p.jump_button && p.jump_button->Ready()) Press("Jump");
    }
    lastMoveCheck_ = now;
    lastPos_ = me;
  }
  const int energy = p.Stats().GetCurrentValue(StatType::energy);
  if (p.dash_button && p.dash_button->Ready() && std::fabs(deg) < 15 && energy > 35 && (away || dist > 14 || (chase && dist > 3)))
    Press("Dash");
}

void MissionBot::Think() {
  MainConroller* main = MainConroller::Instance.get();
  TaskController* tc = main ? main->task_controller.get() : nullptr;
  PlayerController* p = PlayerController::Instance();
  if (!p || !tc || !tc->Current_task() || eng::Time::timeScale() == 0) {
    Stick(0, 0);
    return;
  }
  animals_ = sim_.scene().findComponents<NPCBehaviour>();
  foods_.clear();
  water_.clear();
  for (Food* f : sim_.scene().findComponents<Food>()) {
    if (dynamic_cast<NPCBehaviour*>(f) || !f->enable_to_eat) continue;
    if (f->TypeOfFood() == FoodType::WaterEndless) {
      auto* zone = f->getComponent<eng::SphereCollider>();
      water_.emplace_back(f->transform().position(), zone ? zone->radius : 0.f);
    }
    foods_.push_back(f);
  }
  PlayerStats& st = p->Stats();
  const vec3 me = p->position();

  // A beast it cannot beat that is coming for it, or near enough to: run.
  for (NPCBehaviour* npc : animals_) {
    if (npc->Dead() || !npc->agressive || !Dangerous(*npc, *p)) continue;
    const bool target = Counts(*tc->Current_task(), npc->task_keys);
    const float d = Flat(npc->transform().position(), me);
    if (!target && (d < Wakes(*npc) + kFleeMargin || (npc->state == NPCBehaviour::States::Agressive && d < 40))) {
      Note("fleeing a dangerous animal");
      resting_ = false;
      Steer(*p, npc->transform().position(), true, false);
      return;
    }
  }

  // Tired: stand and get the breath back, unless something is biting.
  NPCBehaviour* attacker = Attacker(*p);
  const int energy = st.GetCurrentValue(StatType::energy);
  if (energy < 8) resting_ = true;
  if (resting_ && (energy >= 70 || attacker)) resting_ = false;
  if (attacker && p->attack_button && p->attack_button->Ready()) {
    Note("biting back");
    Stick(0, 0);
    Press("Attack");
    return;
  }
  if (resting_) {
    Note("resting");
    Stick(0, 0);
    return;
  }

  const Goal g = Choose(*p, *tc);
  if (g.rest) {
    Note("holding out");
    Stick(0, 0);
    return;
  }
  Steer(*p, g.where, false, g.animal && !g.animal->Dead() && g.animal->state == NPCBehaviour::States::Panic);
  if (g.animal && !g.animal->Dead() && InReach(*p, g.animal)) {
    Note("biting the target");
    if (p->attack_button && p->attack_button->Ready()) Press("Attack");
  } else if ((g.food && InReach(*p, g.food)) || (g.animal && g.animal->Dead() && InReach(*p, g.animal))) {
    Note("eating");
    Stick(0, 0);
    Press("Eat");
    sim_.step(3);
  } else if (g.animal) {
    char d[128];
    const vec3 a = g.animal->transform().position();
    std::snprintf(d, sizeof d, " %.0f m away (%.0f %.0f %.0f) me (%.0f %.0f %.0f)", Flat(a, me), a.x, a.y, a.z, me.x, me.y, me.z);
    Note((g.animal->Dead() ? "going to a corpse" : "hunting") + std::string(d) + " state " + std::to_string(int(g.animal->state)));
  } else if (g.food) {
    Note("going to food");
  } else {
    Note("roaming among " + std::to_string(animals_.size()) + " animals");
  }
}

}  // namespace bot
