#pragma once
// An animator controller as data (content/animators/NAME.json): parameters, clips and
// layers of states joined by transitions. Loaded once, shared by every animator using it;
// each animator keeps its own parameter values and playing states.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/StateBehaviour.h"
#include "engine/core/Reflection.h"

namespace eng {

enum class ParameterType : uint8_t { Float, Int, Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  ParameterType type = ParameterType::Float;
  float f = 0;  // default of a float
  int i = 0;    // of an int
  bool b = false;  // of a bool or trigger
};

// "true" / "false" for bools and triggers (a trigger only "true"), ">" "<" "==" "!=" for numbers.
enum class ConditionMode : uint8_t { True, False, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
  int parameter = -1;
  ConditionMode mode = ConditionMode::True;
  float threshold = 0;
};

struct AnimatorTransition {
  int to = -1;  // state index in the layer
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 0;  // normalized time of the source state
  float duration = 0;  // seconds of crossfade
  float offset = 0;    // normalized time the destination starts at
  bool canTransitionToSelf = false;  // any-state transitions only
};

struct StateBehaviourSpec {
  const StateBehaviourKind* kind = nullptr;
  std::unique_ptr<StateBehaviour> values;  // field values from the file; copied per animator
};

struct AnimatorState {
  std::string name;
  int clip = -1;  // -1: an empty state, 1 second long
  float speed = 1;
  int speedParameter = -1;  // a float parameter multiplying `speed`
  // A float parameter holding the body's real motion in the clip's recorded units (m/s or
  // deg/s): playback is further multiplied by it over the clip's groundSpeed or turnSpeed.
  int motionParameter = -1;
  float motionPerPlayback = 0;  // the clip's groundSpeed or turnSpeed
  bool loop = false;
  std::vector<AnimatorTransition> transitions;
  std::vector<StateBehaviourSpec> behaviours;
};

struct AnimatorLayer {
  std::string name;
  int defaultState = 0;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> anyState;  // checked before the current state's
  int stateIndex(std::string_view n) const;
};

class AnimatorController {
 public:
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimationClip> clips;
  std::vector<AnimatorLayer> layers;

  int parameterIndex(std::string_view n) const;
  int layerIndex(std::string_view n) const;
  int clipIndex(std::string_view n) const;
  float stateLength(const AnimatorState& s) const { return s.clip < 0 ? 1.f : clips[std::size_t(s.clip)].length; }

  // Builds a controller from parsed data; on failure returns null with "where: what" in
  // `error`, `where` a JSON pointer into the data ("/layers/0/states/2/clip").
  static std::shared_ptr<AnimatorController> fromJson(const Json& j, std::string& error, std::string& where);
  // Reads content/animators/NAME.json; on failure "file:line: where: what" in `error`.
  static std::shared_ptr<AnimatorController> load(const std::filesystem::path& file, std::string name, std::string& error);
};

}  // namespace eng
