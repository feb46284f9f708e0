#pragma once
// Clips as functions of time: a builder poses the rig's parts at any clip time, and the
// writer samples it into keyed tracks, drops the keys a straight line between their
// neighbours already gives, and prints the controller file.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/animgen/Rig.h"

namespace animgen {

enum class Channel { Position, Rotation, Scale };

// What a clip sets at one time: per part, its local position, rotation (Euler degrees) or
// scale. Whatever a clip leaves unset stays at the rig's rest value.
class Pose {
 public:
  void position(const std::string& part, vec3 v) { values_[{part, Channel::Position}] = v; }
  void rotation(const std::string& part, vec3 degrees) { values_[{part, Channel::Rotation}] = degrees; }
  void scale(const std::string& part, vec3 s) { values_[{part, Channel::Scale}] = s; }
  const std::map<std::pair<std::string, Channel>, vec3>& values() const { return values_; }

 private:
  std::map<std::pair<std::string, Channel>, vec3> values_;
};

struct ClipSpec {
  std::string name;
  float length = 1;  // seconds
  bool loop = false;
  float rate = 24;   // samples per second before keys are thinned
  bool floor = false;  // lift the body wherever the pose would dip below the ground
  // What a locomotion clip covers at playback 1 (m/s forward, deg/s turning right), written
  // beside it so the game plays it at the pace of the body's real motion.
  float groundSpeed = 0, turnSpeed = 0;
  // The feet a gait stands on and when (normalized down and up times), so the game can hold
  // them still where the body does not go as the clip assumes (turning as it walks).
  struct Foot {
    std::string part;  // "FootFL"
    float down = 0, up = 0;
  };
  std::vector<Foot> feet;
  std::function<void(float t, Pose&)> pose;
};

// The lowest point of the rig's meshes in the root's frame, posed.
float lowestPoint(const Rig& rig, const Pose& pose);

// The "clips" object of a controller. Every clip keys every channel any of them sets, so a
// state always sets what another one moved (the engine keeps a value nothing animates).
nlohmann::ordered_json clipsJson(const Rig& rig, const std::vector<ClipSpec>& clips);

// The file's text: a heading comment, then the controller, one state, transition or track
// per line, so a change reads well in a diff.
std::string controllerText(const std::string& heading, const nlohmann::ordered_json& controller);

}  // namespace animgen
