/*
 * Runs an animator controller's layers of states on one object. update() guards against re-entry
 * and calls step(), which reports owed exits, then runs each layer: enter, advance the time, fire
 * events, finish a fade, take a transition, update the behaviours. The pose is applied after the
 * last layer. Events and behaviours run foreign code that may switch the object off or restart it,
 * so a step remembers generation_ at its start and the calls below it return false once aborted()
 * says that run is over. play() and crossFade() calls made during a step wait in plays_ until it
 * ends.
 */
#include "engine/anim/Animator.h"
#include "engine/core/ViewHint.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/anim/AnimationModule.h"
#include "engine/anim/AnimatorTarget.h"
#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace eng {

TIDEMAW_ENUM(AnimatorUpdateMode, {{"normal", AnimatorUpdateMode::normal}, {"unscaled", AnimatorUpdateMode::unscaled}});
TIDEMAW_ENUM(AnimatorCullingMode,
             {{"alwaysAnimate", AnimatorCullingMode::alwaysAnimate}, {"cullTransforms", AnimatorCullingMode::cullTransforms}});

TIDEMAW_COMPONENT(Animator) {
  d.field("controller", &Animator::controller);
  d.field("speed", &Animator::speed);
  d.field("updateMode", &Animator::updateMode);
  d.field("cullingMode", &Animator::cullingMode);
  d.field("cullRadius", &Animator::cullRadius);
  d.field("footLockDistance", &Animator::footLockDistance);
  d.method("Play", &Animator::Play);
  d.method("SetTrigger", &Animator::SetTrigger);
  d.method("ResetTrigger", &Animator::ResetTrigger);
}

namespace {

// The values index kPhaseNames, so both must keep the same order.
enum Phase { kEnter, kUpdate, kExit };
constexpr const char* kPhaseNames[] = {"onStateEnter", "onStateUpdate", "onStateExit"};
constexpr int kMaxLoopsPerStep = 64;  // passes of a loop in one step that fire events; more fire none

AnimationModule* moduleOf() {
  Engine* e = Engine::current();
  return e ? e->module<AnimationModule>() : nullptr;
}

}  // namespace

Animator::Animator() = default;
Animator::~Animator() = default;

// ---- life ---------------------------------------------------------------------------------------

void Animator::prepare() {
  // Builds ahead of the first use. A null controller leaves the present build alone here, while
  // ensure() takes any difference, null included.
  if (controller.ptr && controller.ptr != ctl_) build();
}

void Animator::onEnable() {
  if (AnimationModule* m = moduleOf()) m->add(this);
}

void Animator::updateRateChanged() {
  if (AnimationModule* m = moduleOf()) m->setRate(this);
}

void Animator::onDisable() {
  if (AnimationModule* m = moduleOf()) m->remove(this);
  releaseFeet();
  // Familiar rule for pooled objects: one switched off and on again starts afresh.
  stale_ = true;
}

bool Animator::ensure() {
  // A controller swapped by a callback waits for the end of the step: build() would clear the
  // layers and behaviours that the step is walking through.
  if (controller.ptr != ctl_ && !busy_) build();
  if (!ctl_) return false;
  // This can happen within a step, when a callback switches the object off and on and then calls
  // in here. restart() changes generation_, which ends that step at its next aborted() test.
  if (stale_) restart();
  return true;
}

void Animator::build() {
  ctl_ = controller.ptr;
  params_.clear();
  layers_.clear();
  exits_.clear();
  plays_.clear();
  targets_.clear();
  clipTargets_.clear();
  feet_.clear();
  clipFeet_.clear();
  ++generation_;
  // The layers get their default states from restart(), which the next ensure() runs because of
  // this flag.
  stale_ = true;
  if (!ctl_) return;
  // params_ has the order of ctl_->parameters, so one index serves both. Values start again from
  // the controller's defaults at each build.
  for (const AnimatorParameter& p : ctl_->parameters) params_.push_back({p.f, p.i, p.b});
  // Room for every track's binding: a restart (each time a pooled object comes back) binds
  // again into these lists without allocating.
  std::size_t tracks = 0, feet = 0;
  clipTargets_.resize(ctl_->clips.size());
  clipFeet_.resize(ctl_->clips.size());
  for (std::size_t c = 0; c < ctl_->clips.size(); ++c) {
    tracks += ctl_->clips[c].tracks.size();
    clipTargets_[c].reserve(ctl_->clips[c].tracks.size());
    feet += ctl_->clips[c].feet.size();
    clipFeet_[c].reserve(ctl_->clips[c].feet.size());
  }
  targets_.reserve(tracks);
  feet_.reserve(feet);
  // And for a step's events (every event of two playing clips) and a message's receivers.
  std::size_t events = 0;
  for (const AnimationClip& c : ctl_->clips) events = std::max(events, c.events.size());
  events_.reserve(2 * events);
  if (const GameObject* go = gameObject()) receivers_.reserve(go->components().size());
  layers_.resize(ctl_->layers.size());
  for (std::size_t l = 0; l < layers_.size(); ++l) {
    const AnimatorLayer& layer = ctl_->layers[l];
    auto& per = layers_[l].behaviours;
    per.resize(layer.states.size());
    for (std::size_t s = 0; s < layer.states.size(); ++s) {
      // Each animator runs its own copies, so fields a behaviour changes while running stay out of
      // the shared controller.
      for (const StateBehaviourSpec& b : layer.states[s].behaviours) per[s].push_back(b.kind->copy(*b.values));
    }
  }
}

// Puts each layer back to its default state, not yet entered, so the next step calls onStateEnter.
// Exits still owed are dropped, and the parameters keep their values: build() alone resets those.
void Animator::restart() {
  ++generation_;
  stale_ = false;
  exits_.clear();
  for (std::size_t l = 0; l < layers_.size(); ++l) {
    LayerRun& lr = layers_[l];
    lr.cur = Playing{};
    lr.cur.state = ctl_->layers[l].defaultState;
    lr.next = Playing{};
    lr.fade = lr.fadeDuration = 0;
  }
  bind();
}

void Animator::rebind() {
  if (ensure()) bind();
}

// True if this was warned about before; otherwise records it. The kind goes in front of the key,
// so 'p' with "run" is kept as "prun" and does not silence a warning of kind 's' about a state
// "run".
bool Animator::warned(char kind, std::string_view key) {
  for (const std::string& w : warned_) {
    if (w.size() == key.size() + 1 && w[0] == kind && std::string_view(w).substr(1) == key) return true;
  }
  warned_.push_back(kind + std::string(key));
  return false;
}

void Animator::logWarning(const std::string& message) const {
  log::warn((gameObject() ? gameObject()->path() : std::string("?")) + ": " + message);
}

// After this returns true the caller must leave the step without touching the layers again: the
// run it belonged to has been replaced, or the object is off.
bool Animator::aborted(uint32_t generation) const { return generation != generation_ || !isActiveAndEnabled(); }

// ---- parameters ---------------------------------------------------------------------------------

int Animator::findParam(std::string_view name) const {
  return ctl_ ? ctl_->parameterIndex(name) : -1;
}

int Animator::param(std::string_view name, ParameterType type, const char* call) {
  if (!ensure()) {
    warnOnce('c', "", [] { return std::string("Animator has no controller"); });
    return -1;
  }
  const int i = findParam(name);
  if (i < 0) {
    warnOnce('p', name, [&] { return "Animator: no parameter \"" + std::string(name) + "\" in \"" + ctl_->name + "\""; });
    return -1;
  }
  const ParameterType t = ctl_->parameters[std::size_t(i)].type;
  // getBool may read a trigger, but setBool may not write one. The first letter of call tells
  // getters from setters, so the names passed in must keep to that.
  const bool ok = t == type || (type == ParameterType::Bool && t == ParameterType::Trigger && call[0] == 'g');
  if (!ok) {
    warnOnce('t', name, [&] { return std::string("Animator.") + call + ": parameter \"" + std::string(name) + "\" is of another type"; });
    return -1;
  }
  return i;
}

void Animator::setFloat(std::string_view name, float value) {
  if (int i = param(name, ParameterType::Float, "setFloat"); i >= 0) params_[std::size_t(i)].f = value;
}
int Animator::floatId(std::string_view name) { return param(name, ParameterType::Float, "setFloat"); }
void Animator::setFloat(int id, float value) {
  // An id is an index into the current controller's parameters, so look it up again after changing
  // the controller. A bad id is ignored without a warning.
  if (id < 0 || !ensure() || std::size_t(id) >= params_.size() || ctl_->parameters[std::size_t(id)].type != ParameterType::Float) return;
  params_[std::size_t(id)].f = value;
}
void Animator::setInteger(std::string_view name, int value) {
  if (int i = param(name, ParameterType::Int, "setInteger"); i >= 0) params_[std::size_t(i)].i = value;
}
void Animator::setBool(std::string_view name, bool value) {
  if (int i = param(name, ParameterType::Bool, "setBool"); i >= 0) params_[std::size_t(i)].b = value;
}
// The flag stays up until a transition that tests it is taken or resetTrigger() is called, so a
// trigger set early waits for its transition.
void Animator::setTrigger(std::string_view name) {
  if (int i = param(name, ParameterType::Trigger, "setTrigger"); i >= 0) params_[std::size_t(i)].b = true;
}
void Animator::resetTrigger(std::string_view name) {
  if (int i = param(name, ParameterType::Trigger, "resetTrigger"); i >= 0) params_[std::size_t(i)].b = false;
}
float Animator::getFloat(std::string_view name) const {
  int i = const_cast<Animator*>(this)->param(name, ParameterType::Float, "getFloat");
  return i >= 0 ? params_[std::size_t(i)].f : 0.f;
}
int Animator::getInteger(std::string_view name) const {
  int i = const_cast<Animator*>(this)->param(name, ParameterType::Int, "getInteger");
  return i >= 0 ? params_[std::size_t(i)].i : 0;
}
bool Animator::getBool(std::string_view name) const {
  int i = const_cast<Animator*>(this)->param(name, ParameterType::Bool, "getBool");
  return i >= 0 && params_[std::size_t(i)].b;
}
bool Animator::hasParameter(std::string_view name) const {
  return const_cast<Animator*>(this)->ensure() && findParam(name) >= 0;
}

// ---- states -------------------------------------------------------------------------------------

float Animator::stateSpeed(const AnimatorState& s) const {
  float v = s.speedParameter < 0 ? s.speed : s.speed * params_[std::size_t(s.speedParameter)].f;
  // The motion parameter sets the pace: at 3, with a motionPerPlayback of 1.5, the state plays
  // twice as fast.
  if (s.motionParameter >= 0) v *= params_[std::size_t(s.motionParameter)].f / s.motionPerPlayback;
  return v;
}

AnimatorStateInfo Animator::info(int layer, const Playing& p) const {
  AnimatorStateInfo i;
  i.layer = layer;
  // No state gives an info with an empty name, which is how isInTransition() sees that nothing
  // fades in.
  if (p.state < 0) return i;
  const AnimatorState& s = ctl_->layers[std::size_t(layer)].states[std::size_t(p.state)];
  i.name = s.name;
  i.state = p.state;
  i.length = stateLength(s);
  // Not wrapped for loops: 2.5 is the middle of the third pass.
  i.normalizedTime = float(p.time / i.length);
  i.speed = stateSpeed(s);
  i.loop = s.loop;
  return i;
}

void Animator::recordExit(int layer, const Playing& p) {
  // A state that was replaced before its onStateEnter gets no exit either. The normalized time is
  // taken now because the caller is about to overwrite this Playing.
  if (p.state >= 0 && p.entered) exits_.push_back({layer, p.state, info(layer, p).normalizedTime});
}

void Animator::play(std::string_view state, int layer, float normalizedTime) { crossFade(state, 0, layer, normalizedTime); }

void Animator::crossFade(std::string_view state, float duration, int layer, float normalizedTime) {
  if (busy_) {
    plays_.push_back({std::string(state), duration, layer, normalizedTime});
    return;
  }
  if (!ensure()) {
    warnOnce('c', "", [] { return std::string("Animator has no controller"); });
    return;
  }
  int l = layer, s = -1;
  if (l >= int(layers_.size())) {
    warnOnce('l', "", [&] { return "Animator: no layer " + std::to_string(l) + " in \"" + ctl_->name + "\""; });
    return;
  }
  // With a negative layer the layers are searched from 0 and the first one that has the state is
  // used; otherwise one layer is looked at.
  for (int i = l < 0 ? 0 : l; i < int(layers_.size()) && s < 0; ++i) {
    s = ctl_->layers[std::size_t(i)].stateIndex(state);
    if (s >= 0) l = i;
    if (layer >= 0) break;
  }
  if (s < 0) {
    warnOnce('s', state, [&] { return "Animator: no state \"" + std::string(state) + "\" in \"" + ctl_->name + "\""; });
    return;
  }
  LayerRun& lr = layers_[std::size_t(l)];
  Playing p;
  p.state = s;
  // Both times start equal, so no event or exit time counts as passed by the jump itself. 0.5 in a
  // state of 2 s starts at 1 s.
  p.time = p.prevTime = double(normalizedTime) * stateLength(ctl_->layers[std::size_t(l)].states[std::size_t(s)]);
  if (lr.next.state >= 0) {  // a crossfade in flight lands at once
    recordExit(l, lr.cur);
    lr.cur = lr.next;
    lr.next = Playing{};
  }
  if (duration > 0) {
    lr.next = p;
    lr.fade = 0;
    lr.fadeDuration = duration;
  } else {
    recordExit(l, lr.cur);
    lr.cur = p;
    releaseFeet();  // a jump in time: the feet go where the new state has them
  }
}

bool Animator::isInState(int layer, std::string_view state) const { return currentState(layer).isName(state); }

AnimatorStateInfo Animator::currentState(int layer) const {
  if (!const_cast<Animator*>(this)->ensure() || layer < 0 || layer >= int(layers_.size())) return {};
  return info(layer, layers_[std::size_t(layer)].cur);
}

AnimatorStateInfo Animator::nextState(int layer) const {
  if (!const_cast<Animator*>(this)->ensure() || layer < 0 || layer >= int(layers_.size())) return {};
  return info(layer, layers_[std::size_t(layer)].next);
}

bool Animator::isInTransition(int layer) const { return !nextState(layer).name.empty(); }

int Animator::layerCount() const { return const_cast<Animator*>(this)->ensure() ? int(layers_.size()) : 0; }

int Animator::layerIndex(std::string_view name) const {
  return const_cast<Animator*>(this)->ensure() ? ctl_->layerIndex(name) : -1;
}

// ---- the step -----------------------------------------------------------------------------------

void Animator::update(float dt) {
  // busy_ also stops a callback from stepping this animator again inside its own step.
  if (busy_ || !isActiveAndEnabled() || !ensure()) return;
  busy_ = true;
  try {
    step(dt * speed);
  } catch (const std::exception& e) {
    // Events left over from the failed step would otherwise fire in the next one.
    events_.clear();
    if (Scene* s = gameObject()->scene()) s->logFailure(this, "update", e.what());
  }
  // Must be cleared before the waiting plays run, or crossFade() would queue them again.
  busy_ = false;
  if (!plays_.empty()) {
    std::vector<PendingPlay> plays;
    // Taken out of the member first: crossFade() may build a newly assigned controller, and
    // build() clears plays_.
    plays.swap(plays_);
    for (const PendingPlay& p : plays) crossFade(p.state, p.duration, p.layer, p.normalizedTime);
  }
}

void Animator::step(float dt) {
  const uint32_t gen = generation_;
  // Exits owed by play(), in the order they were left.
  for (std::size_t i = 0; i < exits_.size(); ++i) {
    // A copy, because the callback may lead to a restart, which clears exits_.
    const PendingExit e = exits_[i];
    AnimatorStateInfo si = info(e.layer, Playing{e.state});
    si.normalizedTime = e.normalizedTime;
    if (!callBehaviours(e.layer, e.state, si, kExit, gen)) return;
  }
  exits_.clear();
  for (int l = 0; l < int(layers_.size()); ++l) {
    if (!runLayer(l, dt, gen)) return;
  }
  // Tested after the layers have run, so states, events and behaviours go on while the object is
  // out of view.
  culled_ = cullingMode == AnimatorCullingMode::cullTransforms && !viewHint().mayShow(transform().position(), cullRadius);
  applyPose();
  if (!feet_.empty() && !aborted(gen)) holdFeet(dt);
}

bool Animator::runLayer(int l, float dt, uint32_t gen) {
  LayerRun& lr = layers_[std::size_t(l)];
  const AnimatorLayer& layer = ctl_->layers[std::size_t(l)];
  if (!enterOwed(l, gen)) return false;

  advance(lr.cur, layer.states[std::size_t(lr.cur.state)], dt);
  if (lr.next.state >= 0) advance(lr.next, layer.states[std::size_t(lr.next.state)], dt);
  if (!fireEvents(gen)) return false;

  if (lr.next.state >= 0) {
    // The absolute value lets a fade finish while the animator plays backwards.
    lr.fade += std::fabs(dt);
    if (lr.fade >= lr.fadeDuration && !finishFade(l, gen)) return false;
  }
  if (const AnimatorTransition* t = pickTransition(l)) {
    // The triggers of the chosen transition are used up before any callback runs, so one set again
    // in onStateEnter or onStateExit is kept for a later transition.
    for (const AnimatorCondition& c : t->conditions) {
      if (ctl_->parameters[std::size_t(c.parameter)].type == ParameterType::Trigger) params_[std::size_t(c.parameter)].b = false;
    }
    if (!startTransition(l, *t, gen)) return false;
  }
  // lr.cur is read after the transition, so a state entered in this step also gets its first
  // onStateUpdate in it.
  if (!callBehaviours(l, lr.cur, kUpdate, gen)) return false;
  if (lr.next.state >= 0 && !callBehaviours(l, lr.next, kUpdate, gen)) return false;
  return true;
}

void Animator::advance(Playing& p, const AnimatorState& s, float dt) {
  // Set before the early returns: a state that is held has equal times and so passes no event.
  p.prevTime = p.time;
  const double delta = double(dt) * double(stateSpeed(s));
  if (!std::isfinite(delta)) return;  // a bad speed from data or code holds the state
  p.time += delta;
  // Without movement fresh stays set, and an event at the start time is still owed.
  if (p.time == p.prevTime) return;
  if (s.clip >= 0) queueEvents(ctl_->clips[std::size_t(s.clip)], s.loop, p.prevTime, p.time, p.fresh);
  p.fresh = false;
}

// Events at clip time e fire when the playing time passes over e (each pass of a loop):
// times in (from, to], and the start time itself on a state's first advance.
void Animator::queueEvents(const AnimationClip& clip, bool loop, double from, double to, bool fresh) {
  if (clip.events.empty()) return;
  const bool forward = to > from;
  auto passes = [&](double u) {
    return forward ? (u > from || (fresh && u == from)) && u <= to : (u < from || (fresh && u == from)) && u >= to;
  };
  const double len = clip.length;
  const double lo = std::min(from, to), hi = std::max(from, to);
  // Negated so that a NaN leaves here too, before the divisions below are turned into whole
  // numbers.
  if (!(std::max(std::fabs(lo), std::fabs(hi)) / len < 1e15)) return;
  const long first = loop ? long(std::floor(lo / len)) : 0;
  const long last = loop ? long(std::min(std::floor(hi / len), double(first + kMaxLoopsPerStep))) : 0;
  const long n = long(clip.events.size());
  // Playing backwards walks passes and events in reverse, so they fire in the order they are met.
  // Forward example: length 2, event at 0.5, from 1.8 to 2.6 gives passes 0 and 1; 0.5 is outside,
  // 2.5 fires.
  for (long k = forward ? first : last; forward ? k <= last : k >= first; k += forward ? 1 : -1) {
    for (long i = forward ? 0 : n - 1; forward ? i < n : i >= 0; i += forward ? 1 : -1) {
      const AnimationEvent& e = clip.events[std::size_t(i)];
      if (passes(double(e.time) + double(k) * len)) events_.push_back({&e, &clip});
    }
  }
}

int Animator::sendMessage(std::string_view method, const Arg& arg) {
  GameObject* go = gameObject();
  if (!go) return 0;
  // A snapshot: a handler may add components to the object. The outermost call reuses one
  // list, so an event each frame allocates nothing.
  std::vector<Component*> local;
  // A handler may send a message itself. Clearing receivers_ then would pull the list from under
  // the outer loop, so nested calls use their own.
  std::vector<Component*>& list = sending_ == 0 ? receivers_ : local;
  ++sending_;
  list.clear();
  for (const auto& c : go->components()) list.push_back(c.get());
  int called = 0;
  for (Component* c : list) {
    // Asked just before each call, so a component switched off by an earlier handler is passed
    // over.
    if (!c->isActiveAndEnabled() || !c->kind() || !c->kind()->method(method)) continue;
    ++called;
    c->callMethod(method, arg);
  }
  --sending_;
  return called;
}

bool Animator::fireEvents(uint32_t gen) {
  for (std::size_t n = 0; n < events_.size(); ++n) {
    const AnimationEvent& e = *events_[n].event;
    const int called = sendMessage(e.method, e.arg);
    // A handler that ends this run also drops the events still queued behind its own.
    if (aborted(gen)) break;
    if (called == 0) {
      warnOnce('e', e.method, [&] {
        return "Animator: no component here has the method \"" + e.method + "\" of clip \"" + events_[n].clip->name + "\"'s event";
      });
    }
  }
  const bool ok = !aborted(gen);
  events_.clear();
  return ok;
}

bool Animator::exitReached(const Playing& p, const AnimatorState& s, const AnimatorTransition& t) const {
  const double len = stateLength(s);
  const double n0 = p.prevTime / len, n1 = p.time / len;
  // Stays true once reached, so a condition that comes true later can still fire. In a loop the
  // conditions must hold in the very step that passes the exit time.
  if (!s.loop) return n1 >= t.exitTime;
  // A looping state passes its exit time once a loop: at exitTime, exitTime + 1, ...
  if (n1 <= n0) return false;
  const double e = t.exitTime;
  // First exit point after n0. With exitTime 0.75, n0 1.5 and n1 1.8 it is 0.75 + 0 + 1 = 1.75,
  // which was passed. From n0 1.75 it is 2.75, so one point does not count twice.
  const double next = n0 < e ? e : e + std::floor(n0 - e) + 1;
  return next <= n1;
}

bool Animator::conditionsHold(const AnimatorTransition& t) const {
  // A transition without conditions holds at once, which leaves its exit time, if it has one, to
  // decide.
  for (const AnimatorCondition& c : t.conditions) {
    const ParamValue& v = params_[std::size_t(c.parameter)];
    const ParameterType type = ctl_->parameters[std::size_t(c.parameter)].type;
    bool ok = false;
    if (type == ParameterType::Bool || type == ParameterType::Trigger) {
      ok = c.mode == ConditionMode::True ? v.b : !v.b;
    } else {
      const double x = type == ParameterType::Int ? double(v.i) : double(v.f);
      const double y = c.threshold;
      switch (c.mode) {
        case ConditionMode::Greater: ok = x > y; break;
        case ConditionMode::Less: ok = x < y; break;
        case ConditionMode::Equals: ok = x == y; break;
        case ConditionMode::NotEqual: ok = x != y; break;
        default: break;
      }
    }
    if (!ok) return false;
  }
  return true;
}

// Any-state transitions first, then the current state's, each in file order; while a
// crossfade runs only any-state transitions may interrupt it.
const AnimatorTransition* Animator::pickTransition(int l) const {
  const LayerRun& lr = layers_[std::size_t(l)];
  const AnimatorLayer& layer = ctl_->layers[std::size_t(l)];
  // During a fade the incoming state counts as the playing one, so an any-state transition to it
  // does not start it over unless it allows that.
  const int playing = lr.next.state >= 0 ? lr.next.state : lr.cur.state;
  for (const AnimatorTransition& t : layer.anyState) {
    if (t.to == playing && !t.canTransitionToSelf) continue;
    if (conditionsHold(t)) return &t;
  }
  if (lr.next.state >= 0) return nullptr;
  const AnimatorState& s = layer.states[std::size_t(lr.cur.state)];
  for (const AnimatorTransition& t : s.transitions) {
    if (t.hasExitTime && !exitReached(lr.cur, s, t)) continue;
    if (conditionsHold(t)) return &t;
  }
  return nullptr;
}

bool Animator::startTransition(int l, const AnimatorTransition& t, uint32_t gen) {
  LayerRun& lr = layers_[std::size_t(l)];
  // A fade in flight lands first, and its outgoing state gets onStateExit before the new state
  // comes in.
  if (lr.next.state >= 0 && !finishFade(l, gen)) return false;
  Playing p;
  p.state = t.to;
  p.time = p.prevTime = double(t.offset) * stateLength(ctl_->layers[std::size_t(l)].states[std::size_t(t.to)]);
  if (t.duration > 0) {
    lr.next = p;
    lr.fade = 0;
    lr.fadeDuration = t.duration;
  } else {
    // The old state is copied and replaced before its exit runs, so currentState() already names
    // the new one there. In a hard cut exit comes before enter; in a fade the new state enters now
    // and the old one exits in finishFade().
    const Playing old = lr.cur;
    lr.cur = p;
    if (!callBehaviours(l, old, kExit, gen)) return false;
  }
  return enterOwed(l, gen);
}

bool Animator::finishFade(int l, uint32_t gen) {
  LayerRun& lr = layers_[std::size_t(l)];
  const Playing old = lr.cur;
  lr.cur = lr.next;
  lr.next = Playing{};
  return callBehaviours(l, old, kExit, gen);
}

bool Animator::enterOwed(int l, uint32_t gen) {
  LayerRun& lr = layers_[std::size_t(l)];
  if (!lr.cur.entered) {
    // Marked before the call, so onStateEnter is not repeated for this entry if the callback ends
    // the step.
    lr.cur.entered = true;
    if (!callBehaviours(l, lr.cur, kEnter, gen)) return false;
  }
  if (lr.next.state >= 0 && !lr.next.entered) {
    lr.next.entered = true;
    if (!callBehaviours(l, lr.next, kEnter, gen)) return false;
  }
  return true;
}

bool Animator::callBehaviours(int l, const Playing& p, int phase, uint32_t gen) {
  if (p.state < 0 || layers_[std::size_t(l)].behaviours[std::size_t(p.state)].empty()) return true;
  return callBehaviours(l, p.state, info(l, p), phase, gen);
}

bool Animator::callBehaviours(int l, int state, const AnimatorStateInfo& si, int phase, uint32_t gen) {
  auto& list = layers_[std::size_t(l)].behaviours[std::size_t(state)];
  for (std::size_t i = 0; i < list.size(); ++i) {
    StateBehaviour& b = *list[i];
    try {
      if (phase == kEnter) b.onStateEnter(*this, si);
      if (phase == kUpdate) b.onStateUpdate(*this, si);
      if (phase == kExit) b.onStateExit(*this, si);
    } catch (const std::exception& e) {
      // A failing behaviour is logged and the ones after it still run.
      if (Scene* s = gameObject()->scene()) s->logFailure(this, b.kind()->name + "." + kPhaseNames[phase], e.what());
    }
    // Tested before list is read again, as the callback may have ended the run it belongs to.
    if (aborted(gen)) return false;
  }
  return true;
}

}  // namespace eng
