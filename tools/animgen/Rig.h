#pragma once
// A model's rig as the clip builders see it: each part's path below the model's root, its
// rest place and rotation, and the legs with their hips and resting feet, all read from
// the model file the game builds (so clips follow a rig when it is retuned or rescaled).
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/model/ModelData.h"

namespace animgen {

using eng::quat;
using eng::vec3;

struct Leg {
  std::string name;  // "LegFL"
  bool front = false, left = false;
  vec3 hip{0};       // the leg's joint in its parent's (the body's) frame, at rest
  vec3 hipRoot{0};   // the same in the root's frame
  float length = 0;  // hip height above the ground at rest: the feet stand on the ground
  vec3 half{0};      // half the leg's extents: a tilted foot dips by its corner
  vec3 foot{0};      // the foot joint ("FootFL") in the leg's frame: where it meets the ground
};

class Rig {
 public:
  // Loads `model` from the models folder; false with `error` set when it is missing or bad.
  bool load(const std::string& folder, const std::string& model, std::string& error);

  const eng::ModelData& model() const { return model_; }
  bool has(std::string_view part) const { return index_.count(std::string(part)) != 0; }
  const eng::ModelPart& part(std::string_view name) const;
  int order(std::string_view part) const;          // the part's place in the file
  const std::string& path(std::string_view part) const;  // "Body/Neck/Head"
  vec3 restPosition(std::string_view name) const { return part(name).localPosition(); }
  vec3 restRotation(std::string_view name) const { return part(name).rotation; }
  vec3 rootPosition(std::string_view part) const;  // the joint in the root's frame, at rest
  // The part's mesh bounds in its own frame (zero for a bare joint).
  void bounds(std::string_view part, vec3& min, vec3& max) const;

  const std::vector<Leg>& legs() const { return legs_; }
  float hipHeight() const;  // the mean of the legs' lengths
  // The parts named with a number from 1 up ("Tail" + 1, 2...), as many as the rig has.
  std::vector<std::string> chain(const std::string& stem) const;

 private:
  eng::ModelData model_;
  std::map<std::string, int> index_;
  std::vector<std::string> paths_;
  std::vector<glm::mat4> rest_;
  std::vector<Leg> legs_;
};

}  // namespace animgen
