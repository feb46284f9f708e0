// The pose half of the Animator: binding tracks to what they animate, blending the layers'
// values and writing them.
#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorTarget.h"
#include "engine/core/GameObject.h"

namespace eng {

namespace {

// Rotation tracks hold Euler angles. They become a quaternion right after sampling, so blending
// turns along an arc and never mixes angle by angle.
quat eulerQuat(const float* v) { return Transform::fromEuler(vec3(v[0], v[1], v[2])); }

void storeQuat(float* out, quat q) { out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w; }
// The glm constructor takes w first while the stored order ends with it, hence v[3] in front.
quat loadQuat(const float* v) { return quat(v[3], v[0], v[1], v[2]); }

// A kind other than Color, Vec2 and Vec3 is read as a vec4, so pass a channel only for these kinds
// and a vec4, and keep it below the number of components.
float* channelOf(TypeKind kind, void* address, int channel) {
  if (kind == TypeKind::Color) {
    Color& c = *static_cast<Color*>(address);
    float* ch[] = {&c.r, &c.g, &c.b, &c.a};
    return ch[channel];
  }
  if (kind == TypeKind::Vec2) return &(*static_cast<vec2*>(address))[channel];
  if (kind == TypeKind::Vec3) return &(*static_cast<vec3*>(address))[channel];
  return &(*static_cast<vec4*>(address))[channel];
}

// With a channel only v[0] is used and the field's other components keep what they had. An int is
// rounded, halves away from zero (2.5 gives 3), and a kind not listed leaves the field untouched.
void writeField(const float* v, TypeKind kind, void* address, int channel) {
  if (channel >= 0) {
    *channelOf(kind, address, channel) = v[0];
    return;
  }
  switch (kind) {
    case TypeKind::Float: *static_cast<float*>(address) = v[0]; break;
    case TypeKind::Int: *static_cast<int*>(address) = int(std::lround(v[0])); break;
    case TypeKind::Bool: *static_cast<bool*>(address) = v[0] >= 0.5f; break;
    case TypeKind::Vec2: *static_cast<vec2*>(address) = vec2(v[0], v[1]); break;
    case TypeKind::Vec3: *static_cast<vec3*>(address) = vec3(v[0], v[1], v[2]); break;
    case TypeKind::Vec4: *static_cast<vec4*>(address) = vec4(v[0], v[1], v[2], v[3]); break;
    case TypeKind::Color: *static_cast<Color*>(address) = Color{v[0], v[1], v[2], v[3]}; break;
    default: break;
  }
}

vec3 withChannel(vec3 current, const float* v, int channel) {
  if (channel < 0) return vec3(v[0], v[1], v[2]);
  current[channel] = v[0];
  return current;
}

}  // namespace

// Gives each track of each clip an index into targets_, or -1 when there is nothing to animate.
// Tracks that write the same thing share one target, also across clips, and contribute() relies on
// this to blend two states: each adds its share to the same entry.
void Animator::bind() {
  targets_.clear();
  clipTargets_.resize(ctl_->clips.size());  // keeps each list's room
  GameObject* self = gameObject();
  if (!self) return;
  int missing = 0;
  const AnimationTrack* firstMissing = nullptr;  // named only if the warning is written
  for (std::size_t c = 0; c < ctl_->clips.size(); ++c) {
    const AnimationClip& clip = ctl_->clips[c];
    auto& out = clipTargets_[c];
    out.assign(clip.tracks.size(), -1);
    for (std::size_t i = 0; i < clip.tracks.size(); ++i) {
      const AnimationTrack& t = clip.tracks[i];
      GameObject* go = t.path.empty() ? self : self->findChild(t.path);
      Component* comp = nullptr;
      void* address = nullptr;
      if (go && t.property == TrackProperty::Field) {
        for (const auto& owned : go->components()) {
          const ComponentKind* k = owned->kind();
          // A component of a derived kind fits too. The search goes on past one whose field is
          // absent or of another type, and the first full match wins.
          if (!k || !k->isA(t.kind)) continue;
          if (const FieldInfo* f = k->field(t.field); f && f->type->kind == t.valueKind) {
            comp = owned.get();
            address = f->address(static_cast<void*>(comp));
            break;
          }
        }
      }
      if (!go || (t.property == TrackProperty::Field && !comp)) {
        if (missing++ == 0) firstMissing = &t;
        continue;
      }
      // The channel is part of the identity: a track on a whole vector and one on a single channel
      // of it stay two targets and do not blend. The one later in targets_ writes last.
      auto same = [&](const Target& x) {
        return x.object.get() == go && x.property == t.property && x.address == address && x.channel == t.channel;
      };
      auto it = std::find_if(targets_.begin(), targets_.end(), same);
      if (it == targets_.end()) {
        Target x;
        x.object = go;
        x.component = comp;
        x.address = address;
        x.property = t.property;
        x.valueKind = t.valueKind;
        x.channel = t.channel;
        x.width = t.width;
        // Activation, bools and ints have no meaningful value in between, so the heavier state's
        // value is taken whole.
        x.discrete = t.property == TrackProperty::Active || (t.channel < 0 && (t.valueKind == TypeKind::Bool || t.valueKind == TypeKind::Int));
        targets_.push_back(x);
        it = targets_.end() - 1;
      }
      // An index and not a pointer, as targets_ may move its elements while it grows.
      out[i] = int(it - targets_.begin());
    }
  }
  posesOnly_ = std::all_of(targets_.begin(), targets_.end(), [](const Target& x) {
    return x.property == TrackProperty::Position || x.property == TrackProperty::Rotation || x.property == TrackProperty::Scale;
  });
  bindFeet();
  if (missing) {
    warnOnce('b', "", [&] {
      const AnimationTrack& t = *firstMissing;
      return "Animator: " + std::to_string(missing) + " track(s) of \"" + ctl_->name + "\" have nothing to animate here, first \"" +
             (t.path.empty() ? std::string("(itself)") : t.path) + "\"" +
             (t.property == TrackProperty::Field ? " " + t.component + "." + t.field : std::string());
    });
  }
}

// Adds one state's values to the targets as a running weighted mean. With 10 at weight 0.75 and
// then 20 at weight 0.25, the second call finds a total of 1 and a share of 0.25, so the value
// moves from 10 to 12.5.
void Animator::contribute(int l, const Playing& p, float weight) {
  const AnimatorState& s = ctl_->layers[std::size_t(l)].states[std::size_t(p.state)];
  if (s.clip < 0) return;
  const AnimationClip& clip = ctl_->clips[std::size_t(s.clip)];
  const auto& bound = clipTargets_[std::size_t(s.clip)];
  const double len = clip.length;
  double t = p.time;
  if (s.loop) {
    // Floor also wraps a negative time into the clip: with a length of 1, 2.5 gives 0.5 and -0.25
    // gives 0.75.
    t -= len * std::floor(t / len);
  } else {
    t = std::clamp(t, 0.0, len);
  }
  float v[AnimationTrack::kMaxWidth];
  for (std::size_t i = 0; i < clip.tracks.size(); ++i) {
    if (bound[i] < 0) continue;
    Target& x = targets_[std::size_t(bound[i])];
    if (culled_ && (x.property == TrackProperty::Position || x.property == TrackProperty::Rotation ||
                    x.property == TrackProperty::Scale)) {
      continue;  // out of view: left unwritten (applyPose skips a target no layer gave a value)
    }
    clip.tracks[i].sample(float(t), v);
    if (x.property == TrackProperty::Rotation) storeQuat(v, eulerQuat(v));
    const int width = x.property == TrackProperty::Rotation ? 4 : x.width;
    // The first value of a layer is stored undiluted whatever its weight, so a target that only
    // one of two fading states animates gets that state's full value.
    if (x.layer != l) {  // a later layer overrides an earlier one
      for (int k = 0; k < width; ++k) x.value[k] = v[k];
      x.layer = l;
      x.weight = weight;
      continue;
    }
    const float total = x.weight + weight;
    if (x.discrete) {
      // On a tie the later call wins, which in a crossfade is the incoming state: it takes over at
      // the halfway point.
      if (weight >= x.weight) {
        for (int k = 0; k < width; ++k) x.value[k] = v[k];
      }
    } else if (total > 0) {
      const float u = weight / total;
      if (x.property == TrackProperty::Rotation) {
        storeQuat(x.value, glm::slerp(loadQuat(x.value), loadQuat(v), u));
      } else {
        for (int k = 0; k < width; ++k) x.value[k] += (v[k] - x.value[k]) * u;
      }
    }
    x.weight = total;
  }
}

// Marks every target as unwritten, gathers the layers in order so that later ones win, then writes
// each target that got a value. Clearing `layer` first matters: a number left from the last step
// would make contribute() blend into an old value.
void Animator::applyPose() {
  // Out of view an animator of part poses only has nothing to write: not even its clips are read.
  if (targets_.empty() || (culled_ && posesOnly_)) return;
  for (Target& x : targets_) x.layer = -1;
  for (int l = 0; l < int(layers_.size()); ++l) {
    const LayerRun& lr = layers_[std::size_t(l)];
    if (lr.next.state < 0) {
      contribute(l, lr.cur, 1);
    } else {
      // A fade of no duration counts as complete. At 0.1 s into a 0.4 s fade, w is 0.25 and the
      // current state keeps 0.75.
      const float w = lr.fadeDuration > 0 ? std::clamp(lr.fade / lr.fadeDuration, 0.f, 1.f) : 1.f;
      contribute(l, lr.cur, 1 - w);
      contribute(l, lr.next, w);
    }
  }
  const uint32_t gen = generation_;
  for (Target& x : targets_) {
    if (x.layer < 0) continue;
    GameObject* go = x.object.get();
    if (!go) continue;
    Transform& tr = go->transform();
    switch (x.property) {
      // The current position is read back at each write, so separate x, y and z targets of one
      // object add up and do not undo each other.
      case TrackProperty::Position: tr.setLocalPosition(withChannel(tr.localPosition(), x.value, x.channel)); break;
      case TrackProperty::Scale: tr.setLocalScale(withChannel(tr.localScale(), x.value, x.channel)); break;
      case TrackProperty::Rotation: tr.setLocalRotation(loadQuat(x.value)); break;
      case TrackProperty::Active:
        // Compared first, so setActive is called only on a change and not at every step.
        if (go->activeSelf() != (x.value[0] >= 0.5f)) {
          go->setActive(x.value[0] >= 0.5f);
          if (aborted(gen)) return;  // it switched this animator off
        }
        break;
      case TrackProperty::Field:
        // The address points inside the component, so it is used only while the reference still
        // finds that component.
        if (x.component.get()) writeField(x.value, x.valueKind, x.address, x.channel);
        break;
    }
  }
}

}  // namespace eng
