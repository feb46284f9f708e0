#pragma once
// Plays an animator controller on its object: parameter values, one playing state per layer
// (two while a transition crossfades), state behaviours, clip tracks on the object and its
// descendants, and animation events that call methods by name on the object's components.
// The animation module updates every live animator once a frame, after routines.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"

namespace eng {

class AnimationModule;

// normal: game time, held while paused; unscaled: frame time, runs on through a pause.
enum class AnimatorUpdateMode { normal, unscaled };
// alwaysAnimate: every track written each frame. cullTransforms: while the object (a sphere of
// `cullRadius`) is out of the camera's view (eng::ViewHint), position, rotation and scale
// tracks are not written; the states, events, behaviours and field and active tracks run on.
enum class AnimatorCullingMode { alwaysAnimate, cullTransforms };

class Animator : public Component {
 public:
  Asset<AnimatorController> controller;  // content/animators/NAME.json
  float speed = 1;                       // playback speed of every layer
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::normal;
  AnimatorCullingMode cullingMode = AnimatorCullingMode::alwaysAnimate;
  float cullRadius = 3;  // metres around the object that its animated parts stay within
  // Within this many metres of the camera (eng::ViewHint's eye), the feet its clips say are
  // standing are held where they were set down, their legs turned and stretched to reach
  // them, so a body that turns as it walks does not drag them; 0: never.
  float footLockDistance = 30;

  Animator();
  ~Animator() override;

  // Parameters by name. A missing name or a call of the wrong type is logged once per
  // animator and name, and changes nothing; getters then read 0 / false.
  void setFloat(std::string_view name, float value);
  void setInteger(std::string_view name, int value);
  void setBool(std::string_view name, bool value);
  void setTrigger(std::string_view name);  // stays set until a transition uses it
  void resetTrigger(std::string_view name);
  float getFloat(std::string_view name) const;
  int getInteger(std::string_view name) const;
  bool getBool(std::string_view name) const;  // bools and triggers
  bool hasParameter(std::string_view name) const;
  // A float parameter's id, for a caller that sets it every step without a lookup by name:
  // -1 when missing or of another type (logged once, as setFloat would). An id belongs to
  // the controller it was found in: look it up again after changing `controller`.
  int floatId(std::string_view name);
  void setFloat(int id, float value);  // id -1 (or one out of range) changes nothing

  // Starts a state from `normalizedTime` at once (also the one already playing); layer -1:
  // the first layer that has a state of that name. Exit and enter callbacks run at the next
  // update, before it advances. Called from this animator's own callbacks (behaviours,
  // events), it takes effect when the update in progress ends.
  void play(std::string_view state, int layer = -1, float normalizedTime = 0);
  void crossFade(std::string_view state, float duration, int layer = -1, float normalizedTime = 0);

  // The current state of a layer is the source while a transition crossfades.
  bool isInState(int layer, std::string_view state) const;
  AnimatorStateInfo currentState(int layer) const;
  AnimatorStateInfo nextState(int layer) const;  // empty name when not in a transition
  bool isInTransition(int layer) const;
  int layerCount() const;
  int layerIndex(std::string_view name) const;
  // True when the last update left the transforms unposed (out of view, cullTransforms).
  bool isCulled() const { return culled_; }

  // One step of `dt` seconds, before `speed`. The module calls it each frame with game or
  // frame time by `updateMode`; tools may drive an animator themselves.
  void update(float dt);
  // Finds the tracks' objects and components again (after the hierarchy changed).
  void rebind();
  // Calls a method by name on every live component of this object that has it, as an
  // animation event does; returns how many had it (none: nothing happens, nothing is logged).
  int sendMessage(std::string_view method, const Arg& arg = {});

  // Builds the runtime for the controller as the object enters the scene, so the first
  // parameter set or step of a pooled object allocates nothing.
  void prepare() override;
  void onEnable() override;
  void onDisable() override;
  void updateRateChanged() override;  // the module steps it at its update rate

  // For methods by name (click lists, events).
  void Play(const std::string& state) { play(state); }
  void SetTrigger(const std::string& name) { setTrigger(name); }
  void ResetTrigger(const std::string& name) { resetTrigger(name); }

 private:
  friend class AnimationModule;

  struct Playing {
    int state = -1;
    double time = 0;      // clip seconds, unwrapped, from the state's start
    double prevTime = 0;  // before this step's advance
    bool entered = false;
    bool fresh = true;    // not advanced yet: an event at its start time is still owed
  };
  struct LayerRun {
    Playing cur, next;  // next: the destination of a crossfade, state -1 when none
    float fade = 0, fadeDuration = 0;
    std::vector<std::vector<std::unique_ptr<StateBehaviour>>> behaviours;  // per state
  };
  struct ParamValue {
    float f = 0;
    int i = 0;
    bool b = false;
  };
  struct PendingExit {
    int layer, state;
    float normalizedTime;
  };
  struct PendingPlay {
    std::string state;
    float duration;
    int layer;
    float normalizedTime;
  };
  struct PendingEvent {
    const AnimationEvent* event;
    const AnimationClip* clip;
  };
  struct Target;
  struct FootRun;

  bool ensure();
  void build();
  void restart();
  void bind();
  int param(std::string_view name, ParameterType type, const char* call);
  int findParam(std::string_view name) const;
  // Logs once per animator, kind and key; a call repeated each frame allocates nothing
  // after its first line.
  bool warned(char kind, std::string_view key);
  template <class F>
  void warnOnce(char kind, std::string_view key, F&& message) {
    if (!warned(kind, key)) logWarning(message());
  }
  void logWarning(const std::string& message) const;
  bool aborted(uint32_t generation) const;

  float stateSpeed(const AnimatorState& s) const;
  float stateLength(const AnimatorState& s) const { return ctl_->stateLength(s); }
  AnimatorStateInfo info(int layer, const Playing& p) const;
  void recordExit(int layer, const Playing& p);

  void step(float dt);
  bool runLayer(int layer, float dt, uint32_t generation);
  void advance(Playing& p, const AnimatorState& s, float dt);
  void queueEvents(const AnimationClip& clip, bool loop, double from, double to, bool fresh);
  bool fireEvents(uint32_t generation);
  bool exitReached(const Playing& p, const AnimatorState& s, const AnimatorTransition& t) const;
  bool conditionsHold(const AnimatorTransition& t) const;
  const AnimatorTransition* pickTransition(int layer) const;
  bool startTransition(int layer, const AnimatorTransition& t, uint32_t generation);
  bool finishFade(int layer, uint32_t generation);
  bool enterOwed(int layer, uint32_t generation);
  // Runs one callback of every behaviour of a state; false when the animator was stopped
  // or restarted by one of them.
  bool callBehaviours(int layer, const Playing& p, int phase, uint32_t generation);
  bool callBehaviours(int layer, int state, const AnimatorStateInfo& info, int phase, uint32_t generation);

  void contribute(int layer, const Playing& p, float weight);
  void applyPose();
  void bindFeet();
  void holdFeet(float dt);
  void releaseFeet();

  std::shared_ptr<const AnimatorController> ctl_;  // what the runtime below was built for
  std::vector<ParamValue> params_;
  std::vector<LayerRun> layers_;
  std::vector<PendingExit> exits_;
  std::vector<PendingEvent> events_;
  std::vector<PendingPlay> plays_;
  std::vector<Component*> receivers_;
  std::vector<Target> targets_;
  std::vector<std::vector<int>> clipTargets_;  // per clip, per track: a target or -1
  std::vector<FootRun> feet_;                  // every foot any clip stands on
  std::vector<std::vector<int>> clipFeet_;     // per clip, per foot: a foot of feet_ or -1
  std::vector<std::string> warned_;
  uint32_t generation_ = 0;  // bumped by each restart, so a callback that restarts ends the step
  int slot_ = -1;            // in the module's list while live
  bool stale_ = true;        // forgotten states: the next use starts from the default states
  bool busy_ = false;
  bool culled_ = false;  // this step writes no transform tracks
  bool posesOnly_ = false;  // every bound track is a position, rotation or scale
  int sending_ = 0;  // nested sendMessage calls take their own snapshot
};

}  // namespace eng
