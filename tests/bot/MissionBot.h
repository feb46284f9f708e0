#pragma once
// A scripted player for the real play scene. It reads the running mission and the savanna from
// the game's state and plays through the normal input path only: the "Horizontal" and
// "Vertical" axes as a stick would feed them, the action buttons as keys would press them, and
// pointer taps on on-screen buttons. Time passes by the engine's own fixed frame step.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Simulation.h"

class NPCBehaviour;
class Food;
class PlayerController;
class TaskController;
class Task;

namespace bot {

class MissionBot {
 public:
  enum class Outcome { Won, Died, OutOfTime };

  explicit MissionBot(eng::Simulation& sim) : sim_(sim) {}

  // Plays the running mission until it is won, the crocodile dies, or `seconds` of game time
  // have passed.
  Outcome Play(double seconds);
  // Buys health upgrades through the in-game menu while the gold allows, up to `level`.
  void BuyHealth(int level);
  // Skips the first-start tutorial through its own button, if it shows.
  void SkipTutorial();
  // Taps an on-screen button; false when nothing clickable is there (a button that changes
  // scenes counts as tapped once the scene has changed).
  bool Tap(const std::string& path);

  // What the bot did, for a failing test's message.
  const std::string& Trace() const { return trace_; }

 private:
  struct Goal {
    eng::vec3 where{0, 0, 0};
    NPCBehaviour* animal = nullptr;  // to bite (alive) or eat (dead)
    Food* food = nullptr;            // to eat
    bool rest = false;               // stand still
  };

  void Think();
  Goal Choose(PlayerController& p, TaskController& tc);
  bool Counts(const Task& t, const std::vector<std::string>& keys) const;
  bool Dangerous(const NPCBehaviour& npc, const PlayerController& p) const;
  bool InReach(const PlayerController& p, const void* component) const;
  static float Wakes(const NPCBehaviour& npc);  // how near it may come before it charges
  // How far `at` lies outside the charge range of the nearest beast it cannot beat (not one
  // the task wants); large when none is about.
  float Guard(eng::vec3 at, const PlayerController& p, const Task& t) const;
  bool Wet(eng::vec3 at) const;
  NPCBehaviour* Attacker(PlayerController& p) const;
  // `chase`: the target runs, so every dash is spent on catching up.
  void Steer(PlayerController& p, eng::vec3 to, bool away, bool chase);
  void Stick(float h, float v);
  void Press(const std::string& button);
  void Note(const std::string& what);

  eng::Simulation& sim_;
  std::vector<NPCBehaviour*> animals_;
  std::vector<Food*> foods_;
  std::vector<std::pair<eng::vec3, float>> water_;  // the drinking places: centre, radius
  int wanderLeg_ = 0;
  double lastMoveCheck_ = 0;
  eng::vec3 lastPos_{0, 0, 0};
  double unstickUntil_ = 0;
  float unstickTurn_ = 1;
  bool resting_ = false;
  std::string lastNote_;
  std::string trace_;
};

}  // namespace bot
