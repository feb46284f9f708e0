#pragma once
// What makes one creature's controller: its rig family, its state graph and the numbers of
// its motion (cycle lengths, swings, nods...). Angles in degrees, times in seconds, lengths
// as shares of the rig's hip height so a rescaled rig keeps its motion.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/animgen/Clip.h"

namespace animgen {

enum class Family { Quadruped, Crocodile, Snake };
// Animal: the wild animals' graph. Companion: the same plus what a herd member is driven
// by. Player: the player crocodile's own.
enum class Graph { Animal, Companion, Player };
// How an animal strikes: a bite (with a jaw if it has one), a head toss with horns or
// tusks, a kick with the hind legs, rearing and stamping, or a wide gape.
enum class Strike { Bite, Gore, Kick, Rear, Gape };

struct Gait {
  float length = 1;    // a whole stride
  float swing = 22;    // leg swing either way
  float lift = 0.1f;   // foot lift at mid-swing, share of the hip height (crocodiles: of the leg's reach)
  float roll = 2;      // body roll with the stride
  float rock = 0;      // body pitch at twice the stride
  float lean = 0;      // body pitch held, front down
  float nod = 4;       // head nod at twice the stride
  float neck = 0;      // neck (or head) pitch held, stretched forward
  float tail = 10;     // tail sway
  float tailLift = 0;  // tail pitch held
  float ears = 0;      // ear flap
  float trunk = 0;     // trunk swing
  float raise = 0;     // crocodiles: legs pushed down to carry the body higher
  float duty = 0.6f;   // share of a cycle each foot stands on the ground (under 0.5: moments in the air)
  float snap = 0.5f;   // how the foot rises through the swing: lift ~ sin^snap (lower: up off the ground sooner)
};

struct Recipe {
  std::string controller;  // content/animators/NAME.json
  std::string model;       // content/models/NAME.json
  std::string about;       // the file's heading
  Family family = Family::Quadruped;
  Graph graph = Graph::Animal;
  Gait walk, run;
  // The player's own: a backward walk, a step round on the spot (its `swing` is the turn of
  // each stance, degrees), and the ground speed at which the walk gives way to the run.
  Gait back, turn;
  float runFrom = 0;
  // The player's dash: a bound (hind feet together, then the fore feet, then a long leap),
  // from `dashFrom` m/s of ground speed. `lead` is the share of a cycle the fore feet land
  // after the hind ones, `hop` the leap's height (share of the body's height).
  Gait dash;
  float dashFrom = 0, lead = 0.22f, hop = 0.25f;
  float idleLength = 4, breath = 0.012f, look = 18, idleTail = 10, idleEars = 0, idleTrunk = 0, gape = 0;
  float eatLength = 4, neckDown = 0, headDown = 35, bodyDip = 0, chew = 3;
  Strike strike = Strike::Bite;
  float attackLength = 0.8f;
  float lunge = 0.3f;  // forward lunge of a strike, share of the hip height
  int fall = 1;        // death: +1 falls on the left side, -1 on the right
};

const std::vector<Recipe>& recipes();

// The clips of a recipe on its rig, by the state names of its graph.
std::vector<ClipSpec> buildClips(const Rig& rig, const Recipe& r);
// The whole controller: parameters, clips and the graph.
nlohmann::ordered_json buildController(const Rig& rig, const Recipe& r);

}  // namespace animgen
