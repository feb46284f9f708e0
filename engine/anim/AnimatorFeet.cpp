// Standing feet held on the ground. The clips plant a foot for a body going straight at the
// pace they record; a body that also turns (or is pushed sideways, or slows on a slope) would
// drag it. While a clip says a foot stands, the animator keeps it where it was set down and
// turns and stretches its leg to reach it, the way the clips themselves pose legs; at lift-off
// the leg eases back onto the clip's path.
#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorTarget.h"
#include "engine/core/GameObject.h"
#include "engine/core/ViewHint.h"

namespace eng {

namespace {

constexpr float kEaseOut = 0.15f;    // seconds a lifted foot takes to rejoin the clip's path, if no clip says
constexpr float kEaseShare = 0.5f;   // else this share of its swing
constexpr float kMaxStretch = 1.3f;  // the hold stretches or shortens a leg by at most this much
constexpr float kMaxReach = 0.9f;    // a hold further than this share of the leg from the clip's foot lets go

// Puts the foot joint (at `foot` in the leg's frame) on `target` (the leg's parent's frame):
// the leg turns the shortest way and stretches along its length, the axis the foot lies
// farthest along. Past the stretch allowed it points at the target as far as it goes (false).
bool reach(Transform& leg, vec3 foot, vec3 target) {
  const vec3 hip = leg.localPosition();
  const quat r = leg.localRotation();
  vec3 scale = leg.localScale();
  int along = 0;
  for (int k = 1; k < 3; ++k)
    if (std::abs(foot[k]) > std::abs(foot[along])) along = k;
  if (std::abs(foot[along]) < 1e-4f) return false;
  const vec3 d = target - hip;
  const vec3 sf = scale * foot;
  const float across = glm::dot(sf, sf) - sf[along] * sf[along];
  const float want = std::sqrt(std::max(glm::dot(d, d) - across, 1e-8f)) / std::abs(foot[along]);
  const float was = std::abs(scale[along]);
  const float s = std::clamp(want, was / kMaxStretch, was * kMaxStretch);
  scale[along] = std::copysign(s, scale[along]);
  const vec3 now = r * (scale * foot);
  const float ln = glm::length(now), ld = glm::length(d);
  if (ln < 1e-5f || ld < 1e-5f) return false;
  leg.setLocalRotation(glm::normalize(quat(now / ln, d / ld) * r));
  leg.setLocalScale(scale);
  return s == want;
}

}  // namespace

void Animator::bindFeet() {
  feet_.clear();  // each list keeps its room: a pooled animal binds again each time it comes out
  clipFeet_.resize(ctl_->clips.size());
  GameObject* self = gameObject();
  for (std::size_t c = 0; c < ctl_->clips.size(); ++c) {
    const AnimationClip& clip = ctl_->clips[c];
    clipFeet_[c].clear();
    for (const ClipFoot& f : clip.feet) {
      GameObject* foot = self->findChild(f.path);
      GameObject* leg = foot ? foot->parent() : nullptr;
      int at = -1;
      if (leg && leg != self && leg->parent()) {
        for (std::size_t i = 0; i < feet_.size(); ++i)
          if (feet_[i].foot.get() == foot) at = int(i);
        if (at < 0) {
          FootRun run;
          run.foot = foot;
          run.leg = leg;
          feet_.push_back(run);
          at = int(feet_.size()) - 1;
        }
      } else {
        warnOnce('f', f.path, [&] { return "Animator: clip \"" + clip.name + "\" stands on \"" + f.path + "\", which is no foot of a leg here"; });
      }
      clipFeet_[c].push_back(at);
    }
  }
}

void Animator::releaseFeet() {
  for (FootRun& f : feet_) f.held = false, f.carryLeft = 0;
}

void Animator::holdFeet(float dt) {
  const ViewHint& view = viewHint();
  const vec3 at = transform().position();
  const float far = footLockDistance;
  if (culled_ || far <= 0 || (view.valid && glm::dot(view.eye - at, view.eye - at) > far * far)) {
    releaseFeet();  // nobody is near enough to see it: the clip's feet as they are
    return;
  }
  // Which feet stand: by the current state of each layer whose clip says (a later layer over an
  // earlier one).
  for (FootRun& f : feet_) f.stance = 0, f.swing = -1;
  for (int l = 0; l < int(layers_.size()); ++l) {
    const LayerRun& lr = layers_[std::size_t(l)];
    const Playing& p = lr.cur;
    const AnimatorState& s = ctl_->layers[std::size_t(l)].states[std::size_t(p.state)];
    if (s.clip < 0 || ctl_->clips[std::size_t(s.clip)].feet.empty()) continue;
    // A crossfade blends two clips' feet, neither planted: they follow the blend.
    if (lr.next.state >= 0) continue;
    const AnimationClip& clip = ctl_->clips[std::size_t(s.clip)];
    double t = s.loop ? p.time - clip.length * std::floor(p.time / clip.length) : std::clamp(p.time, 0.0, double(clip.length));
    const float u = float(t / clip.length);
    const auto& which = clipFeet_[std::size_t(s.clip)];
    for (std::size_t k = 0; k < clip.feet.size(); ++k) {
      if (which[k] < 0) continue;
      FootRun& f = feet_[std::size_t(which[k])];
      const ClipFoot& cf = clip.feet[k];
      f.stance = cf.standing(u) ? 1 : 0;
      if (!f.stance) {
        const float since = u - cf.up, swing = cf.down - cf.up;
        f.swing = (since - std::floor(since)) / (swing - std::floor(swing));
      }
    }
  }
  for (FootRun& f : feet_) {
    GameObject* foot = f.foot.get();
    GameObject* leg = f.leg.get();
    if (!foot || !leg || !leg->parent()) continue;
    if (!f.stance && !f.held && f.carryLeft <= 0) continue;
    const Transform& frame = leg->parent()->transform();
    Transform& lt = leg->transform();
    const vec3 toe = foot->transform().localPosition();
    const vec3 posed = lt.localPosition() + lt.localRotation() * (lt.localScale() * toe);  // the clip's foot, parent's frame
    const float legLength = glm::length(posed - lt.localPosition());
    if (f.stance) {
      const vec3 world = frame.transformPoint(posed);
      if (!f.held) f.held = true, f.world = world, f.carryLeft = 0;
      // Held over the ground only: its height stays the clip's (which sets a tilted leg's
      // corner on the ground, not its joint).
      const vec3 want = frame.inverseTransformPoint(vec3(f.world.x, world.y, f.world.z));
      if (glm::length(want - posed) <= kMaxReach * legLength) {
        reach(lt, toe, want);  // a leg too short for it still goes as near as it can
      } else {
        f.world = world;  // out of reach (a teleport, a sharp jolt): it stands where the clip has it
      }
      continue;
    }
    if (f.held) {  // lift-off: ease from where it stood onto the clip's swing
      f.held = false;
      f.carry = frame.inverseTransformPoint(vec3(f.world.x, frame.transformPoint(posed).y, f.world.z)) - posed;
      f.carryLeft = glm::length(f.carry) < kMaxReach * legLength ? kEaseOut : 0;
    }
    if (f.carryLeft <= 0) continue;
    if (f.swing >= 0) f.carryLeft = std::min(f.carryLeft, kEaseOut * (1 - f.swing / kEaseShare));
    if (f.carryLeft <= 0) continue;
    const float w = f.carryLeft / kEaseOut;
    reach(lt, toe, posed + f.carry * (w * w * (3 - 2 * w)));
    f.carryLeft -= dt;
  }
}

}  // namespace eng
