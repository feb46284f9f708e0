/*
 * Gives a track's value at a clip time, and builds clips from JSON. readClip() checks the clip's
 * members and has readTrack() settle what each track animates and how many floats a key takes
 * before it reads the keys. Times and values go into two flat arrays, width floats per key, which
 * is the layout sample() steps through. The reading code keeps what sample() and the length
 * computation rely on: a track has at least one key, and its times do not go backwards.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cstring>

#include "engine/anim/ControllerReader.h"

namespace eng {

bool AnimationTrack::stepped() const {
  return interpolation == Interpolation::Step || property == TrackProperty::Active ||
         (channel < 0 && valueKind == TypeKind::Bool);
}

// Int is missing from stepped(), so sample() still interpolates whole-number tracks inside a clip:
// halfway between keys 2 and 3 it gives 2.5.
bool AnimationTrack::discrete() const { return stepped() || (channel < 0 && valueKind == TypeKind::Int); }

void AnimationTrack::sample(float t, float* out) const {
  const std::size_t n = times.size();
  if (n == 0) return;
  // First key after t: the pair around t is (i - 1, i).
  const std::size_t i = std::size_t(std::upper_bound(times.begin(), times.end(), t) - times.begin());
  // i is 0 before the first key and n from the last key on, so the first or last key is held
  // outside the range. Where several keys share the time t, upper_bound passes them all and the
  // last one counts.
  const float* a = values.data() + (i == 0 ? 0 : i - 1) * width;
  if (i == 0 || i == n || stepped()) {
    for (int k = 0; k < width; ++k) out[k] = a[k];
    return;
  }
  const float* b = a + width;
  const float span = times[i] - times[i - 1];
  // Keys at 0 s and 2 s with values 10 and 20, sampled at 0.5 s: i is 1, u is 0.25 and the result
  // is 12.5.
  const float u = span > 0 ? (t - times[i - 1]) / span : 1.f;
  for (int k = 0; k < width; ++k) out[k] = a[k] + (b[k] - a[k]) * u;
}

// ---- reading ---------------------------------------------------------------------------------

namespace detail {
namespace {

// Returns -1 for a letter outside the set. The test of c is needed because strchr also finds the
// terminating zero, which would count as channel 4.
int channelIndex(char c, bool colour) {
  const char* names = colour ? "rgba" : "xyzw";
  const char* p = c ? std::strchr(names, c) : nullptr;
  return p ? int(p - names) : -1;
}

// Floats that a whole value of this kind takes in a key. 0 marks the kinds that cannot be
// animated, which readTrack() turns down.
int widthOf(TypeKind k) {
  switch (k) {
    case TypeKind::Float:
    case TypeKind::Int:
    case TypeKind::Bool:
      return 1;
    case TypeKind::Vec2:
      return 2;
    case TypeKind::Vec3:
      return 3;
    case TypeKind::Vec4:
    case TypeKind::Color:
      return 4;
    default:
      return 0;
  }
}

// Splits "color.a" into the name and a channel index; -1 when there is no suffix.
void splitChannel(ControllerReader& r, std::string_view full, TypeKind kind, std::string& name, int& channel) {
  const std::size_t dot = full.find('.');
  name = std::string(full.substr(0, dot));
  channel = -1;
  if (dot == std::string_view::npos) return;
  const std::string_view suffix = full.substr(dot + 1);
  const int width = widthOf(kind);
  if (width < 2) r.fail("\"" + name + "\" has no channels");
  // A suffix is one letter. The letter sets are not cut to the kind's size, so the width test
  // below catches "z" of a Vec2: index 2, width 2.
  channel = suffix.size() == 1 ? channelIndex(suffix[0], kind == TypeKind::Color) : -1;
  if (channel < 0 || channel >= width) r.fail("no channel \"" + std::string(suffix) + "\" of \"" + name + "\"");
}

// Writes t.width floats to out, so channel, valueKind and width must be settled before the first
// key is read. A channel track takes one plain number, whatever the kind of the whole value.
void readKeyValue(ControllerReader& r, const AnimationTrack& t, const Json& v, float* out) {
  if (t.channel >= 0) {
    out[0] = r.number(v);
    return;
  }
  switch (t.valueKind) {
    case TypeKind::Bool:
      out[0] = r.value<bool>(v) ? 1.f : 0.f;
      return;
    case TypeKind::Int:
      out[0] = float(r.value<int>(v));
      return;
    case TypeKind::Float:
      out[0] = r.number(v);
      return;
    case TypeKind::Vec2: {
      const vec2 x = r.value<vec2>(v);
      std::copy(&x.x, &x.x + 2, out);
      return;
    }
    case TypeKind::Vec3: {
      // A scale may be one number for all three axes.
      const vec3 x = (t.property == TrackProperty::Scale && v.is_number()) ? vec3(r.number(v)) : r.value<vec3>(v);
      std::copy(&x.x, &x.x + 3, out);
      return;
    }
    case TypeKind::Vec4: {
      const vec4 x = r.value<vec4>(v);
      std::copy(&x.x, &x.x + 4, out);
      return;
    }
    case TypeKind::Color: {
      const Color c = r.value<Color>(v);
      out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
      return;
    }
    default:
      r.fail("cannot animate this value");
  }
}

// A track names either a built-in property or a component kind with one of its fields. Both
// branches settle valueKind and channel; width, interpolation and keys are then read the same way
// for both.
AnimationTrack readTrack(ControllerReader& r, const Json& j) {
  r.object(j, {"path", "property", "component", "field", "interpolation", "keys"}, "track");
  AnimationTrack t;
  t.path = r.string(j, "path", false);
  const std::string property = r.string(j, "property", false);
  const std::string component = r.string(j, "component", false);
  const std::string field = r.string(j, "field", false);
  if (!property.empty()) {
    if (!component.empty() || !field.empty()) r.fail("a track animates a \"property\" or a component's \"field\", not both");
    ControllerReader::Step s(r, "property");
    struct Named {
      const char* name;
      TrackProperty property;
      TypeKind kind;
    };
    static const Named table[] = {{"position", TrackProperty::Position, TypeKind::Vec3},
                                  {"rotation", TrackProperty::Rotation, TypeKind::Vec3},
                                  {"scale", TrackProperty::Scale, TypeKind::Vec3},
                                  {"active", TrackProperty::Active, TypeKind::Bool}};
    // "position.x" is looked up as "position"; splitChannel() then turns the suffix into channel
    // 0.
    const std::string base = property.substr(0, property.find('.'));
    const Named* n = std::find_if(std::begin(table), std::end(table), [&](const Named& x) { return base == x.name; });
    // The lines below use n without another test, so they count on fail() not returning. The same
    // goes for t.kind and f in the other branch.
    if (n == std::end(table)) r.fail("unknown property \"" + property + "\" (position, rotation, scale or active)");
    t.property = n->property;
    t.valueKind = n->kind;
    std::string ignored;
    splitChannel(r, property, t.valueKind, ignored, t.channel);
    // Euler angles only make sense together: one channel would need the other two back.
    if (t.property == TrackProperty::Rotation && t.channel >= 0) r.fail("rotation is animated whole, as Euler degrees [x, y, z]");
  } else {
    if (component.empty() || field.empty()) r.fail("a track needs a \"property\", or a \"component\" and a \"field\"");
    t.property = TrackProperty::Field;
    t.component = component;
    {
      ControllerReader::Step s(r, "component");
      t.kind = Registry::instance().kind(component);
      if (!t.kind) r.fail("unknown component kind \"" + component + "\"");
    }
    ControllerReader::Step s(r, "field");
    const FieldInfo* f = t.kind->field(field.substr(0, field.find('.')));
    if (!f) r.fail("unknown field \"" + field + "\" of " + component);
    t.valueKind = f->type->kind;
    if (widthOf(t.valueKind) == 0) r.fail("field \"" + f->name + "\" of " + component + " is not a number, flag, vector or colour");
    splitChannel(r, field, t.valueKind, t.field, t.channel);
  }
  t.width = t.channel >= 0 ? 1 : widthOf(t.valueKind);

  const std::string interp = r.string(j, "interpolation", false, "linear");
  if (interp == "step") {
    t.interpolation = Interpolation::Step;
  } else if (interp != "linear") {
    ControllerReader::Step s(r, "interpolation");
    r.fail("unknown interpolation \"" + interp + "\" (linear or step)");
  }

  const Json& keys = r.array(j, "keys", true);
  ControllerReader::Step s(r, "keys");
  if (keys.empty()) r.fail("a track needs at least one key");
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ControllerReader::Step k(r, i);
    const Json& key = keys[i];
    if (!key.is_array() || key.size() != 2) r.fail("a key is [time, value]");
    float time;
    {
      ControllerReader::Step at(r, std::size_t(0));
      time = r.number(key[0], 0);
      // sample() does a binary search and needs ascending times. Equal times pass and make a jump:
      // with two keys at 1 s the value runs towards the first, then is the second's from 1 s on.
      if (!t.times.empty() && time < t.times.back()) r.fail("key times go backwards");
    }
    t.times.push_back(time);
    t.values.resize(t.values.size() + std::size_t(t.width));
    ControllerReader::Step at(r, std::size_t(1));
    readKeyValue(r, t, key[1], t.values.data() + t.values.size() - std::size_t(t.width));
  }
  return t;
}

}  // namespace

AnimationClip readClip(ControllerReader& r, const std::string& name, const Json& j) {
  r.object(j, {"length", "groundSpeed", "turnSpeed", "tracks", "events", "feet"}, "clip");
  AnimationClip c;
  c.name = name;
  c.groundSpeed = r.number(j, "groundSpeed", 0);
  c.turnSpeed = r.number(j, "turnSpeed", 0);
  if (c.groundSpeed != 0 && c.turnSpeed != 0) r.fail("a clip records either its ground speed or its turn speed, not both");
  const Json& tracks = r.array(j, "tracks");
  {
    ControllerReader::Step s(r, "tracks");
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      ControllerReader::Step k(r, i);
      c.tracks.push_back(readTrack(r, tracks[i]));
    }
  }
  const Json& events = r.array(j, "events");
  {
    ControllerReader::Step s(r, "events");
    for (std::size_t i = 0; i < events.size(); ++i) {
      ControllerReader::Step k(r, i);
      const Json& e = events[i];
      r.object(e, {"time", "method", "arg"}, "event");
      AnimationEvent ev;
      if (!r.member(e, "time")) r.fail("missing \"time\"");
      ev.time = r.number(e, "time", 0, 0);
      ev.method = r.string(e, "method", true);
      if (ev.method.empty()) r.fail("empty method name");
      if (auto it = e.find("arg"); it != e.end()) {
        ControllerReader::Step a(r, "arg");
        if (it->is_object()) r.fail("an event's argument is null, a number, a string or a bool");
        try {
          ev.arg = argFromJson(*it, nullptr);
        } catch (const FieldError& x) {
          r.fail(x.what());
        }
      }
      c.events.push_back(std::move(ev));
    }
  }
  const Json& feet = r.array(j, "feet");
  {
    ControllerReader::Step s(r, "feet");
    for (std::size_t i = 0; i < feet.size(); ++i) {
      ControllerReader::Step k(r, i);
      const Json& f = feet[i];
      r.object(f, {"path", "stance"}, "foot");
      ClipFoot foot;
      foot.path = r.string(f, "path", true);
      if (foot.path.empty()) r.fail("empty path");
      const Json& st = r.array(f, "stance");
      ControllerReader::Step w(r, "stance");
      if (st.size() != 2) r.fail("a stance is [down, up], normalized times");
      foot.down = r.number(st[0], 0);
      foot.up = r.number(st[1], 0);
      // The negated range test makes a NaN fail too. Equal times are refused because standing()
      // would be false at any time. down 0.8 with up 0.2 passes, and stands at 0.9 and at 0.1.
      if (!(foot.down >= 0 && foot.down <= 1 && foot.up >= 0 && foot.up <= 1) || foot.down == foot.up) {
        r.fail("a stance is [down, up], two different normalized times in 0..1");
      }
      c.feet.push_back(std::move(foot));
    }
  }
  // The animator's queueEvents() walks this list in order and does not sort, so the order set here
  // is the firing order.
  std::stable_sort(c.events.begin(), c.events.end(), [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });

  float end = 0;
  for (const AnimationTrack& t : c.tracks) end = std::max(end, t.times.back());
  for (const AnimationEvent& e : c.events) end = std::max(end, e.time);
  // Without a "length" the clip ends at its last key or event: keys up to 1.2 s and an event at
  // 1.5 s give 1.5. times.back() above needs the key that readTrack() insists on.
  c.length = r.number(j, "length", end, 0);
  // A pose whose keys all lie at 0 arrives here with length 0. Clip times are later divided by the
  // length, so it must be positive.
  if (c.length <= 0) c.length = 1;
  return c;
}

}  // namespace detail

}  // namespace eng
