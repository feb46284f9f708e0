/*
 * Turns an animator controller's JSON into an AnimatorController whose states, transitions and
 * conditions refer to each other by list index instead of by name. The order of reading matters:
 * parameters come first, then clips, then layers, and within a layer all state names before any
 * transition, because each name is looked up in lists already filled. Reader functions nest the
 * way the JSON does, and Step objects keep the path to the value being read. A failed check
 * abandons the whole read as an exception caught in fromJson, which hands back that path and a
 * message. load adds the file name, line and a readable form of the path.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>

#include "engine/anim/ControllerReader.h"
#include "engine/core/JsonText.h"

namespace eng {

namespace {

using detail::ControllerReader;

// Linear search by exact name, giving the first match or -1. Callers use it both to resolve
// references and to refuse duplicates, since a second entry of the same name could never be found.
template <class V>
int indexByName(const V& list, std::string_view n) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].name == n) return int(i);
  }
  return -1;
}

// ---- layers -----------------------------------------------------------------------------------

AnimatorCondition readCondition(ControllerReader& r, const AnimatorController& ctl, const Json& j) {
  // Needs the controller's parameters to be complete. The code after each check relies on r.fail
  // not returning: a parameter index of -1 would otherwise be used to index the list just below.
  r.object(j, {"parameter", "mode", "value"}, "condition");
  AnimatorCondition c;
  const std::string name = r.string(j, "parameter", true);
  c.parameter = ctl.parameterIndex(name);
  if (c.parameter < 0) {
    ControllerReader::Step s(r, "parameter");
    r.fail("no parameter \"" + name + "\"");
  }
  const ParameterType type = ctl.parameters[std::size_t(c.parameter)].type;
  const bool numeric = type == ParameterType::Float || type == ParameterType::Int;
  // Mode may be left out for a bool or trigger, where it means "true"; a number has no natural
  // comparison, so there it is required.
  const std::string mode = r.string(j, "mode", numeric, "true");
  static const std::pair<const char*, ConditionMode> modes[] = {{"true", ConditionMode::True},     {"false", ConditionMode::False},
                                                               {">", ConditionMode::Greater},     {"<", ConditionMode::Less},
                                                               {"==", ConditionMode::Equals},     {"!=", ConditionMode::NotEqual}};
  auto m = std::find_if(std::begin(modes), std::end(modes), [&](const auto& x) { return mode == x.first; });
  {
    ControllerReader::Step s(r, "mode");
    if (m == std::end(modes)) r.fail("unknown mode \"" + mode + "\" (true, false, >, <, ==, !=)");
    c.mode = m->second;
    const bool flagMode = c.mode == ConditionMode::True || c.mode == ConditionMode::False;
    // The two flags must differ. A float with mode "true" gives true == true and fails, a bool
    // with ">" gives false == false and fails, while a float with ">" gives true == false and
    // passes.
    if (numeric == flagMode) r.fail("mode \"" + mode + "\" does not apply to parameter \"" + name + "\"");
    if (type == ParameterType::Trigger && c.mode != ConditionMode::True) r.fail("a trigger is only tested \"true\"");
  }
  if (numeric) {
    if (!r.member(j, "value")) r.fail("missing \"value\"");
    ControllerReader::Step s(r, "value");
    const Json& v = *r.member(j, "value");
    // An int parameter's value is read as an int, then kept in the same float field that float
    // parameters use.
    c.threshold = type == ParameterType::Int ? float(r.value<int>(v)) : r.number(v);
  } else if (r.member(j, "value")) {
    ControllerReader::Step s(r, "value");
    r.fail("a bool or trigger condition has no value; use the mode");
  }
  return c;
}

// `layer` must already hold all its state names, as the destination is resolved against it. `any`
// selects the rules for the layer's any-state list: no exit time, but canTransitionToSelf allowed.
AnimatorTransition readTransition(ControllerReader& r, const AnimatorController& ctl, const AnimatorLayer& layer, const Json& j, bool any) {
  r.object(j, {"to", "conditions", "exitTime", "duration", "offset", "canTransitionToSelf"}, "transition");
  AnimatorTransition t;
  const std::string to = r.string(j, "to", true);
  t.to = layer.stateIndex(to);
  if (t.to < 0) {
    ControllerReader::Step s(r, "to");
    r.fail("no state \"" + to + "\" in layer \"" + layer.name + "\"");
  }
  const Json& conds = r.array(j, "conditions");
  {
    ControllerReader::Step s(r, "conditions");
    for (std::size_t i = 0; i < conds.size(); ++i) {
      ControllerReader::Step k(r, i);
      t.conditions.push_back(readCondition(r, ctl, conds[i]));
    }
  }
  if (r.member(j, "exitTime")) {
    if (any) {
      ControllerReader::Step s(r, "exitTime");
      r.fail("an any-state transition has no exit time");
    }
    // Presence is kept apart from the value because 0 is a usable exit time and must not be taken
    // for "none".
    t.hasExitTime = true;
    t.exitTime = r.number(j, "exitTime", 0, 0);
  }
  // Without either it would fire on every frame.
  if (t.conditions.empty() && !t.hasExitTime) r.fail("a transition needs conditions or an exit time");
  t.duration = r.number(j, "duration", 0, 0);
  t.offset = r.number(j, "offset", 0, 0);
  // Tests that the key is present, not its value, so a state's own transition is refused even with
  // canTransitionToSelf set to false.
  if (r.member(j, "canTransitionToSelf") && !any) {
    ControllerReader::Step s(r, "canTransitionToSelf");
    r.fail("only any-state transitions can lead to their own state");
  }
  t.canTransitionToSelf = r.flag(j, "canTransitionToSelf", false);
  return t;
}

// Builds a behaviour object of the named kind and fills its fields straight from the JSON through
// the kind's field table. Fields the JSON doesn't mention keep the values that create gave them.
StateBehaviourSpec readBehaviour(ControllerReader& r, const Json& j) {
  // Checked by hand rather than with r.object, because the allowed keys depend on the type and are
  // tested one by one against its fields below.
  if (!j.is_object()) r.fail(std::string("expected an object (state behaviour), got ") + j.type_name());
  const std::string type = r.string(j, "type", true);
  StateBehaviourSpec b;
  b.kind = StateBehaviours::find(type);
  if (!b.kind) {
    ControllerReader::Step s(r, "type");
    r.fail("unknown state behaviour \"" + type + "\"");
  }
  b.values = StateBehaviours::create(*b.kind);
  ReadContext ctx;  // no objects here: a controller is shared by every animator using it
  for (auto it = j.begin(); it != j.end(); ++it) {
    // Already used to choose the kind; looked up as a field it could be refused as unknown.
    if (it.key() == "type") continue;
    ControllerReader::Step s(r, it.key());
    const FieldInfo* f = b.kind->field(it.key());
    if (!f) r.fail("unknown field of " + type);
    try {
      f->type->read(f->address(static_cast<void*>(b.values.get())), it.value(), ctx);
    } catch (const FieldError& e) {
      // fromJson catches only the reader's own error type, so a FieldError is turned into one
      // here. This also attaches the path of the field; any position inside the field's value goes
      // in front of the message.
      r.fail(e.where.empty() ? e.what() : e.where + ": " + e.what());
    }
  }
  return b;
}

// Fills `layer` in two passes over the same array. The first pushes exactly one state per entry,
// so in the second layer.states[i] belongs to states[i]; skipping an entry in the first would pair
// states with the wrong JSON.
void readStates(ControllerReader& r, const AnimatorController& ctl, AnimatorLayer& layer, const Json& states) {
  ControllerReader::Step ss(r, "states");
  if (states.empty()) r.fail("a layer needs at least one state");
  // Names first: transitions may lead to states listed after them.
  for (std::size_t i = 0; i < states.size(); ++i) {
    ControllerReader::Step k(r, i);
    const Json& s = states[i];
    r.object(s, {"name", "clip", "speed", "speedParameter", "motionParameter", "loop", "behaviours", "transitions"}, "state");
    AnimatorState st;
    st.name = r.string(s, "name", true);
    if (st.name.empty()) r.fail("empty state name");
    if (layer.stateIndex(st.name) >= 0) r.fail("state \"" + st.name + "\" listed twice");
    layer.states.push_back(std::move(st));
  }
  for (std::size_t i = 0; i < states.size(); ++i) {
    ControllerReader::Step k(r, i);
    const Json& s = states[i];
    // This reference stays valid only because no state is added during the second pass; growing
    // the vector here could leave it dangling.
    AnimatorState& st = layer.states[i];
    const std::string clip = r.string(s, "clip", false);
    // A missing or empty clip name leaves the state without a clip, which is allowed unless it has
    // a motionParameter.
    if (!clip.empty()) {
      st.clip = ctl.clipIndex(clip);
      ControllerReader::Step c(r, "clip");
      if (st.clip < 0) r.fail("no clip \"" + clip + "\"");
    }
    st.speed = r.number(s, "speed", 1);
    const std::string sp = r.string(s, "speedParameter", false);
    if (!sp.empty()) {
      ControllerReader::Step c(r, "speedParameter");
      st.speedParameter = ctl.parameterIndex(sp);
      if (st.speedParameter < 0 || ctl.parameters[std::size_t(st.speedParameter)].type != ParameterType::Float) {
        r.fail("no float parameter \"" + sp + "\"");
      }
    }
    const std::string mp = r.string(s, "motionParameter", false);
    if (!mp.empty()) {
      ControllerReader::Step c(r, "motionParameter");
      st.motionParameter = ctl.parameterIndex(mp);
      if (st.motionParameter < 0 || ctl.parameters[std::size_t(st.motionParameter)].type != ParameterType::Float) {
        r.fail("no float parameter \"" + mp + "\"");
      }
      // A state without a clip goes through the same check as a clip with no recorded motion: both
      // give 0 and are refused. A clip with groundSpeed 1.5 and turnSpeed 0 gives 1.5.
      const AnimationClip* clipOf = st.clip < 0 ? nullptr : &ctl.clips[std::size_t(st.clip)];
      st.motionPerPlayback = clipOf ? clipOf->groundSpeed + clipOf->turnSpeed : 0;  // at most one of them is set
      if (st.motionPerPlayback == 0) r.fail("the state's clip records no groundSpeed or turnSpeed");
    }
    st.loop = r.flag(s, "loop", false);
    const Json& behaviours = r.array(s, "behaviours");
    {
      // The block ends this step before the transitions are read; otherwise the path of a bad
      // transition would run through "behaviours".
      ControllerReader::Step b(r, "behaviours");
      for (std::size_t n = 0; n < behaviours.size(); ++n) {
        ControllerReader::Step k2(r, n);
        st.behaviours.push_back(readBehaviour(r, behaviours[n]));
      }
    }
    const Json& transitions = r.array(s, "transitions");
    ControllerReader::Step t(r, "transitions");
    for (std::size_t n = 0; n < transitions.size(); ++n) {
      ControllerReader::Step k2(r, n);
      st.transitions.push_back(readTransition(r, ctl, layer, transitions[n], false));
    }
  }
}

AnimatorLayer readLayer(ControllerReader& r, const AnimatorController& ctl, const Json& j) {
  // "default" is accepted here but read by fromJson, once the layer's states are known.
  r.object(j, {"name", "default", "states", "anyState"}, "layer");
  AnimatorLayer layer;
  layer.name = r.string(j, "name", true);
  // Must come before anyState, whose transitions look up their destinations among these states.
  readStates(r, ctl, layer, r.array(j, "states", true));
  const Json& any = r.array(j, "anyState");
  ControllerReader::Step s(r, "anyState");
  for (std::size_t n = 0; n < any.size(); ++n) {
    ControllerReader::Step k(r, n);
    layer.anyState.push_back(readTransition(r, ctl, layer, any[n], true));
  }
  return layer;
}

}  // namespace

// The indexes these lookups return are stored in states, transitions and conditions, so reordering
// or removing list entries after reading would make them point at the wrong item.
int AnimatorLayer::stateIndex(std::string_view n) const { return indexByName(states, n); }
int AnimatorController::parameterIndex(std::string_view n) const { return indexByName(parameters, n); }
int AnimatorController::layerIndex(std::string_view n) const { return indexByName(layers, n); }
int AnimatorController::clipIndex(std::string_view n) const { return indexByName(clips, n); }

// Returns null on failure, with `where` as a slash-separated path into the JSON and `error` as the
// bare message; the half-built controller is dropped. On success neither string is touched.
std::shared_ptr<AnimatorController> AnimatorController::fromJson(const Json& j, std::string& error, std::string& where) {
  auto ctl = std::make_shared<AnimatorController>();
  ControllerReader r;
  try {
    r.object(j, {"parameters", "clips", "layers"}, "animator controller");
    const Json& params = r.array(j, "parameters");
    {
      ControllerReader::Step s(r, "parameters");
      for (std::size_t i = 0; i < params.size(); ++i) {
        ControllerReader::Step k(r, i);
        const Json& p = params[i];
        r.object(p, {"name", "type", "default"}, "parameter");
        AnimatorParameter par;
        par.name = r.string(p, "name", true);
        if (par.name.empty()) r.fail("empty parameter name");
        if (ctl->parameterIndex(par.name) >= 0) r.fail("parameter \"" + par.name + "\" listed twice");
        const std::string type = r.string(p, "type", true);
        static const std::pair<const char*, ParameterType> types[] = {
            {"float", ParameterType::Float}, {"int", ParameterType::Int}, {"bool", ParameterType::Bool}, {"trigger", ParameterType::Trigger}};
        auto t = std::find_if(std::begin(types), std::end(types), [&](const auto& x) { return type == x.first; });
        if (t == std::end(types)) {
          ControllerReader::Step ts(r, "type");
          r.fail("unknown parameter type \"" + type + "\" (float, int, bool or trigger)");
        }
        par.type = t->second;
        // Only the field matching the type is set, and a trigger shares the bool's. Without a
        // default the parameter keeps its initial values.
        if (const Json* d = r.member(p, "default")) {
          ControllerReader::Step ds(r, "default");
          if (par.type == ParameterType::Float) par.f = r.number(*d);
          if (par.type == ParameterType::Int) par.i = r.value<int>(*d);
          if (par.type == ParameterType::Bool || par.type == ParameterType::Trigger) par.b = r.value<bool>(*d);
        }
        ctl->parameters.push_back(std::move(par));
      }
    }
    if (const Json* clips = r.member(j, "clips")) {
      ControllerReader::Step s(r, "clips");
      // Clips are keyed by name, and a JSON object holds a key once, so no check for duplicates is
      // needed as it is for parameters and layers. Leaving out clips altogether is allowed.
      if (!clips->is_object()) r.fail(std::string("expected an object of clips by name, got ") + clips->type_name());
      for (auto it = clips->begin(); it != clips->end(); ++it) {
        ControllerReader::Step k(r, it.key());
        if (it.key().empty()) r.fail("empty clip name");
        ctl->clips.push_back(detail::readClip(r, it.key(), it.value()));
      }
    }
    const Json& layers = r.array(j, "layers", true);
    ControllerReader::Step s(r, "layers");
    if (layers.empty()) r.fail("a controller needs at least one layer");
    for (std::size_t i = 0; i < layers.size(); ++i) {
      ControllerReader::Step k(r, i);
      // Built apart and added only when complete, so the duplicate check below compares its name
      // with earlier layers and not with itself.
      AnimatorLayer layer = readLayer(r, *ctl, layers[i]);
      if (ctl->layerIndex(layer.name) >= 0) r.fail("layer \"" + layer.name + "\" listed twice");
      const std::string def = r.string(layers[i], "default", false);
      if (!def.empty()) {
        ControllerReader::Step d(r, "default");
        // Possible only now that the layer's states are read. Without a "default" key,
        // defaultState keeps its initial value.
        layer.defaultState = layer.stateIndex(def);
        if (layer.defaultState < 0) r.fail("no state \"" + def + "\"");
      }
      ctl->layers.push_back(std::move(layer));
    }
  } catch (const detail::ControllerReadError& b) {
    where = b.where;
    error = b.what;
    return nullptr;
  }
  return ctl;
}

namespace {
// "/layers/0/states/2" reads better as "layers[0].states[2]".
std::string readablePath(std::string_view pointer) {
  std::string out, seg;
  // Runs one step past the end, which acts as a closing slash and writes out the last segment. An
  // empty path gives an empty string.
  for (std::size_t i = 0; i <= pointer.size(); ++i) {
    if (i < pointer.size() && pointer[i] != '/') {
      // Pointer escapes: "~1" is '/', "~0" is '~'.
      if (pointer[i] == '~' && i + 1 < pointer.size()) {
        // Decoding after the split on '/' keeps a name such as "a/b", written "a~1b", in one
        // segment. The extra increment skips the escape's second character.
        seg += pointer[i + 1] == '1' ? '/' : '~';
        ++i;
      } else {
        seg += pointer[i];
      }
      continue;
    }
    // The slash at position 0 has no segment before it, so nothing is written for it.
    if (i > 0) {
      // all_of is true for an empty range, so without the first test an empty key would print as
      // "[]". Taking unsigned char matters because isdigit is undefined for negative values.
      const bool index = !seg.empty() && std::all_of(seg.begin(), seg.end(), [](unsigned char c) { return std::isdigit(c); });
      if (index) {
        out += '[';
        out += seg;
        out += ']';
      } else {
        if (!out.empty()) out += '.';
        out += seg;
      }
    }
    seg.clear();
  }
  return out;
}
}  // namespace

// Errors read "file:line: path: message". With no state "run" in the first layer, that could be:
// a.json:12: layers[0].default: no state "run". The line is left out when it isn't above 0, and
// the path when it is empty.
std::shared_ptr<AnimatorController> AnimatorController::load(const std::filesystem::path& file, std::string name, std::string& error) {
  Json j;
  std::string text;
  if (!readJsonFile(file, j, error, &text)) return nullptr;
  std::string what, where;
  auto ctl = fromJson(j, what, where);
  if (!ctl) {
    // Needs the file's original text, kept by readJsonFile above, and the raw path; the readable
    // form is only for the message.
    const int line = jsonLineOf(text, where);
    // Appended piece by piece: g++ 12 warns falsely about `"x" + std::string` here.
    error = file.string();
    if (line > 0) error.append(":").append(std::to_string(line));
    error.append(": ");
    if (!where.empty()) error.append(readablePath(where)).append(": ");
    error.append(what);
    return nullptr;
  }
  ctl->name = std::move(name);
  return ctl;
}

}  // namespace eng
