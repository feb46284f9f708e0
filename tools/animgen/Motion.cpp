// The clip builders: each clip is a pose as a function of time, built from a few motions
// every rig of a family shares (a stride, a breath, a look, a lunge, a fall), tuned by the
// recipe's numbers. Quadruped feet are placed on the ground and the legs reach for them, so
// a body that dips, leans or lunges keeps its feet planted instead of sinking or floating.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

#include "engine/core/Transform.h"
#include "tools/animgen/Recipe.h"

namespace animgen {

namespace {

constexpr float kTau = 6.28318531f;

float rad(float d) { return d * kTau / 360.f; }
float deg(float r) { return r * 360.f / kTau; }
float wave(float cycles) { return std::sin(kTau * cycles); }
float smooth(float x) {
  x = std::clamp(x, 0.f, 1.f);
  return x * x * (3 - 2 * x);
}
float ramp(float t, float a, float b) { return smooth((t - a) / (b - a)); }
// Up over [a, b], down over [c, d].
float hold(float t, float a, float b, float c, float d) { return ramp(t, a, b) * (1 - ramp(t, c, d)); }

// A smooth curve through keys at shares of the clip; flat before the first, after the last.
struct K {
  float at, v;
};
float curve(float u, std::initializer_list<K> keys) {
  const K* prev = keys.begin();
  if (u <= prev->at) return prev->v;
  for (const K* k = prev + 1; k != keys.end(); prev = k++) {
    if (u <= k->at) return prev->v + (k->v - prev->v) * smooth((u - prev->at) / (k->at - prev->at));
  }
  return prev->v;
}

// Where a foot is over one cycle of a gait, as a share of its half-sweep: on the ground for
// the `duty` share of the cycle, going evenly from +1 to -1 (so, in the body's frame, it moves
// back exactly as fast as the body moves on and stands still on the ground), then snatched up
// and carried forward again. The swing leaves and lands going the stance's way (as far as a
// short swing allows), so a foot does not skid as it lifts or sets down; `snap` below one half
// whips it up off the ground faster (a bound, whose swing cannot leave at the stance's pace).
struct FootStep {
  float along;  // +1 forward .. -1 back
  float lift;   // 0 on the ground .. 1 at mid-swing
};
FootStep footPath(float phase, float duty, float snap = 0.5f) {
  phase -= std::floor(phase);
  if (phase < duty) return {1 - 2 * phase / duty, 0};
  const float s = (phase - duty) / (1 - duty);
  const float m = std::max(-2 * (1 - duty) / duty, -4.f);  // the stance's slope, in swing time
  const float s2 = s * s, s3 = s2 * s;
  const float along = -(2 * s3 - 3 * s2 + 1) + m * (s3 - 2 * s2 + s) + (-2 * s3 + 3 * s2) + m * (s3 - s2);
  return {along, std::pow(std::max(std::sin(0.5f * kTau * s), 0.f), snap)};
}

struct BodyPose {
  vec3 offset{0};  // from the body's rest place
  vec3 euler{0};
};

// Its clips call back into it, so it lives as long as the last of them.
class Builder : public std::enable_shared_from_this<Builder> {
 public:
  Builder(const Rig& rig, const Recipe& r) : rig_(rig), r_(r) {
    neck_ = rig.has("Neck");
    tail_ = rig.has("Tail") ? std::vector<std::string>{"Tail"} : rig.chain("Tail");
    trunk_ = rig.chain("Trunk");
    for (const char* e : {"Ear L", "Ear R"})
      if (rig.has(e)) ears_.push_back(e);
    vec3 lo, hi;
    rig.bounds("Body", lo, hi);
    bodyLo_ = lo, bodyHi_ = hi;
    // The length every share is taken of: the hips' height, or for legless or sprawling
    // rigs the body's own height above the ground.
    L_ = r.family == Family::Quadruped ? rig.hipHeight() : rig.rootPosition("Body").y;
    // How far a sprawled foot stands out from its hip: the crocodiles swing their legs by it.
    for (const Leg& l : rig.legs()) span_ += std::abs(l.foot.x) / float(rig.legs().size());
    span_ = std::max(span_, 0.05f);
  }

  std::vector<ClipSpec> clips() const {
    switch (r_.family) {
      case Family::Quadruped: return quadruped();
      case Family::Crocodile: return crocodile();
      case Family::Snake: return snake();
    }
    return {};
  }

 private:
  ClipSpec clip(const char* name, float length, bool loop, float rate, std::function<void(float, Pose&)> f) const {
    ClipSpec c;
    c.name = name;
    c.length = length;
    c.loop = loop;
    c.rate = rate;
    c.pose = [self = shared_from_this(), f = std::move(f)](float t, Pose& p) { f(t, p); };
    return c;
  }

  // ---- shared pieces ----

  void body(Pose& p, const BodyPose& b) const {
    p.position("Body", rig_.restPosition("Body") + b.offset);
    p.rotation("Body", rig_.restRotation("Body") + b.euler);
  }

  // Points a leg from its hip at a foot target in the root's frame and stretches it to reach
  // (a box leg has no knee: a shorter leg reads as a bent one).
  void reach(Pose& p, const Leg& leg, const BodyPose& b, vec3 foot) const {
    const quat q = eng::Transform::fromEuler(rig_.restRotation("Body") + b.euler);
    const vec3 bodyAt = rig_.restPosition("Body") + b.offset;
    const vec3 hip = bodyAt + q * leg.hip;
    vec3 d = glm::inverse(q) * (foot - hip);
    // A tilted leg's foot meets the ground with a corner: reach that much higher.
    const vec3 tilt = glm::normalize(d);
    foot.y += leg.half.z * std::abs(tilt.z) + leg.half.x * std::abs(tilt.x);
    d = glm::inverse(q) * (foot - hip);
    const float len = std::max(glm::length(d), 1e-4f);
    const vec3 n = d / len;
    // The leg points down (-Y) at rest: roll (Z) then pitch (X) turn it onto n.
    const float roll = std::asin(std::clamp(n.x, -1.f, 1.f));
    const float pitch = std::atan2(-n.z, -n.y);
    p.rotation(leg.name, {deg(pitch), 0, deg(roll)});
    p.scale(leg.name, {1, std::clamp(len / leg.length, 0.55f, 1.3f), 1});
  }
  vec3 restFoot(const Leg& leg) const { return {leg.hipRoot.x, 0, leg.hipRoot.z}; }
  // Every foot on its resting spot, front feet moved by `front`, hind feet by `back`.
  void plant(Pose& p, const BodyPose& b, vec3 front = vec3(0), vec3 back = vec3(0)) const {
    for (const Leg& l : rig_.legs()) reach(p, l, b, restFoot(l) + (l.front ? front : back));
  }

  // The neck takes its share of a look; a rig without a neck turns its head by both.
  void head(Pose& p, vec3 neck, vec3 head) const {
    if (neck_) {
      p.rotation("Neck", neck);
      p.rotation("Head", head);
    } else {
      p.rotation("Head", neck + head);
    }
  }

  // A wave down the tail: each segment a little later and wider than the one before.
  void tail(Pose& p, float cycles, float sway, float lift, float lag = 0.12f) const {
    for (std::size_t i = 0; i < tail_.size(); ++i) {
      const float grow = 1 + 0.35f * float(i);
      p.rotation(tail_[i], rig_.restRotation(tail_[i]) + vec3(lift, sway * grow * wave(cycles - lag * float(i)), 0));
    }
  }

  // Ears turn out at their hinge by `out` degrees (mirrored for the right ear).
  void ears(Pose& p, float out) const {
    for (const std::string& e : ears_) p.rotation(e, {0, e == "Ear L" ? out : -out, 0});
  }

  void trunk(Pose& p, std::initializer_list<vec3> segments) const {
    std::size_t i = 0;
    for (vec3 s : segments)
      if (i < trunk_.size()) p.rotation(trunk_[i++], s);
  }
  // The trunk swings as a pendulum, each segment later than the one above.
  void trunkSwing(Pose& p, float cycles, float amount, float hold = 0) const {
    for (std::size_t i = 0; i < trunk_.size(); ++i) {
      const float k = float(i);
      p.rotation(trunk_[i], {hold * (1 + 0.5f * k) + amount * wave(cycles - 0.12f * k), 0.4f * amount * wave(cycles - 0.12f * k + 0.25f), 0});
    }
  }

  void jaw(Pose& p, float open) const {
    if (rig_.has("Jaw")) p.rotation("Jaw", {open, 0, 0});
  }

  // ---- quadrupeds ----

  std::vector<ClipSpec> quadruped() const {
    std::vector<ClipSpec> out;
    out.push_back(clip("Idle", r_.idleLength, true, 12, [this](float t, Pose& p) { idle(t, p); }));
    out.push_back(clip("Eat", r_.eatLength, false, 24, [this](float t, Pose& p) { eat(t, p); }));
    out.push_back(moving(clip("Walk", r_.walk.length, true, 64 / r_.walk.length, [this](float t, Pose& p) { stride(t, r_.walk, p); }), r_.walk));
    out.push_back(moving(clip("Run", r_.run.length, true, 64 / r_.run.length, [this](float t, Pose& p) { stride(t, r_.run, p); }), r_.run));
    out.push_back(clip("Attack", r_.attackLength, false, 30, [this](float t, Pose& p) { attack(t, p); }));
    out.push_back(clip("AttackIdle", 1.6f, true, 12, [this](float t, Pose& p) { attackIdle(t, p); }));
    out.push_back(lying(clip("Death", 1.6f, false, 30, [this](float t, Pose& p) { death(t, p); })));
    return out;
  }

  // Half the sweep of a standing foot, front to back, in the body's frame: quadrupeds swing
  // the leg from the hip, crocodiles swing the sprawled leg round and stretch it.
  float halfSweep(const Gait& g) const {
    return r_.family == Family::Crocodile ? span_ * std::tan(rad(g.swing)) : L_ * std::sin(rad(g.swing));
  }
  // A locomotion clip records the ground its standing feet let the body cover at playback 1:
  // a whole sweep for every `duty` share of a cycle.
  ClipSpec moving(ClipSpec c, const Gait& g, float direction = 1) const {
    c.groundSpeed = direction * 2 * halfSweep(g) / (g.duty * g.length);
    standing(c, g);
    // A sprawled foot rolled down to a raised body tips onto its edge: lift the body by that.
    c.floor = r_.family == Family::Crocodile;
    return c;
  }

  // When each foot stands (footPath's stance, shifted by half a cycle for one diagonal pair).
  void standing(ClipSpec& c, const Gait& g) const {
    for (const Leg& l : rig_.legs()) {
      const std::string foot = "Foot" + l.name.substr(3);
      if (!rig_.has(foot)) continue;
      const float shift = (l.front == l.left) ? 0.f : 0.5f;
      const float down = 1 - shift, up = g.duty - shift;
      c.feet.push_back({foot, down - std::floor(down), up - std::floor(up)});
    }
  }

  // A death clip: the body never dips into the ground on its way down, and lies on it.
  ClipSpec lying(ClipSpec c) const {
    Pose end;
    c.pose(c.length, end);
    lie_ = -lowestPoint(rig_, end);
    c.floor = true;
    return c;
  }

  // Breathing, a slow look round, a swishing tail.
  void idle(float t, Pose& p) const {
    const float u = t / r_.idleLength;
    const float breaths = std::max(1.f, std::round(r_.idleLength / 2));
    BodyPose b;
    b.offset.y = r_.breath * L_ * wave(breaths * u);
    body(p, b);
    plant(p, b);
    const float look = r_.look * wave(u), nod = 4 * wave(2 * u + 0.15f) - 2;
    const float yawn = r_.gape * hold(u, 0.5f, 0.62f, 0.78f, 0.9f);
    head(p, {nod * 0.5f, look * 0.4f, 0}, {nod * 0.5f - 0.35f * yawn, look * 0.6f, 0});
    jaw(p, yawn);
    tail(p, 3 * u, r_.idleTail, 0);
    ears(p, r_.idleEars * (0.5f - 0.5f * std::cos(kTau * 2 * u)));
    trunkSwing(p, u, r_.idleTrunk, -r_.idleTrunk * 0.3f);
  }

  // Head down to the ground, chewing, then up again.
  void eat(float t, Pose& p) const {
    const float T = r_.eatLength;
    const float down = hold(t, 0, 0.8f, T - 0.8f, T);
    const float chewing = hold(t, 0.7f, 0.9f, T - 1.0f, T - 0.8f);
    const float chew = chewing * wave(r_.chew * t);
    BodyPose b;
    b.euler.x = r_.bodyDip * down;
    b.offset.y = -0.03f * L_ * down;
    body(p, b);
    plant(p, b);
    head(p, {r_.neckDown * down, 3 * down * wave(0.35f * t), 0}, {r_.headDown * down + 4 * chew, 0, 0});
    jaw(p, 12 * std::max(0.f, chew));
    tail(p, t / 2, r_.idleTail, 0);
    ears(p, r_.idleEars * 0.5f * down);
    if (!trunk_.empty()) {
      // Reach down, then curl the trunk back under to the mouth, twice.
      const float c = chewing * (0.5f - 0.5f * std::cos(kTau * 2 * (t - 0.8f) / (T - 1.6f)));
      trunk(p, {vec3(down * (-15 + 40 * c), 0, 0), vec3(down * (-5 + 60 * c), 0, 0), vec3(down * (10 + 70 * c), 0, 0)});
    }
  }

  // A trot: diagonal legs together (front left with hind right), each foot standing still on
  // the ground while it carries the body (footPath), the body highest over the standing feet.
  // `direction` -1 walks backwards: the standing feet go forward under the body.
  void stride(float t, const Gait& g, Pose& p, float direction = 1) const {
    const float u = t / g.length;
    const float a = halfSweep(g);
    const float dip = L_ - std::sqrt(std::max(L_ * L_ - a * a, 0.f));
    BodyPose b;
    b.offset.y = -dip * (0.5f - 0.5f * std::cos(2 * kTau * (u - 0.5f * g.duty)));
    b.euler = {g.lean + g.rock * wave(2 * u + 0.25f), 0, g.roll * wave(u)};
    body(p, b);
    for (const Leg& l : rig_.legs()) {
      const FootStep f = footPath(u + ((l.front == l.left) ? 0.f : 0.5f), g.duty);
      vec3 foot = restFoot(l);
      foot.z += direction * a * f.along;
      foot.y += g.lift * l.length * f.lift;
      reach(p, l, b, foot);
    }
    const float nod = g.nod * wave(2 * u + 0.1f);
    head(p, {g.neck + nod, 0, 0}, {neck_ ? -0.5f * g.neck - 0.4f * nod : 0, 0, 0});
    jaw(p, 0);
    tail(p, u, g.tail, g.tailLift);
    ears(p, g.ears * (0.5f + 0.5f * wave(u)));
    trunkSwing(p, u, g.trunk, 0);
  }

  void attack(float t, Pose& p) const {
    const float u = t / r_.attackLength;
    const float lunge = r_.lunge * L_;
    BodyPose b;
    vec3 front(0), back(0);
    vec3 neck(0), headE(0);
    float jawOpen = 0, tailLift = curve(u, {{0, 0}, {0.35f, 25}, {1, 0}});
    switch (r_.strike) {
      case Strike::Bite:
        b.offset.z = lunge * curve(u, {{0, 0}, {0.18f, -0.15f}, {0.35f, 1}, {0.6f, 0.7f}, {1, 0}});
        b.offset.y = L_ * curve(u, {{0, 0}, {0.18f, -0.06f}, {0.35f, -0.02f}, {1, 0}});
        b.euler.x = curve(u, {{0, 0}, {0.18f, -5}, {0.35f, 6}, {1, 0}});
        front.z = 0.6f * b.offset.z;
        neck.x = neck_ ? curve(u, {{0, 0}, {0.18f, -20}, {0.35f, 22}, {0.6f, 12}, {1, 0}}) : 0;
        headE.x = curve(u, {{0, 0}, {0.18f, -25}, {0.35f, 15}, {0.6f, 8}, {1, 0}}) * (neck_ ? 0.6f : 1);
        jawOpen = curve(u, {{0, 0}, {0.18f, 35}, {0.32f, 40}, {0.38f, 0}});
        break;
      case Strike::Gore:
        b.offset.z = lunge * curve(u, {{0, 0}, {0.2f, -0.15f}, {0.38f, 1}, {0.65f, 0.6f}, {1, 0}});
        b.offset.y = L_ * curve(u, {{0, 0}, {0.2f, -0.05f}, {0.38f, 0}, {1, 0}});
        b.euler.x = curve(u, {{0, 0}, {0.2f, 5}, {0.38f, -6}, {1, 0}});
        front.z = 0.6f * b.offset.z;
        headE.x = curve(u, {{0, 0}, {0.2f, 30}, {0.38f, -30}, {0.6f, -10}, {1, 0}});
        headE.y = curve(u, {{0, 0}, {0.3f, 0}, {0.42f, 12}, {0.7f, -4}, {1, 0}});
        break;
      case Strike::Kick:
        // Weight onto the forelegs, hind legs lashing out behind.
        b.euler.x = curve(u, {{0, 0}, {0.15f, -4}, {0.35f, 14}, {0.55f, 10}, {1, 0}});
        b.offset.y = L_ * curve(u, {{0, 0}, {0.15f, -0.03f}, {0.35f, 0.05f}, {1, 0}});
        neck.x = curve(u, {{0, 0}, {0.35f, 30}, {0.6f, 20}, {1, 0}});
        headE.x = curve(u, {{0, 0}, {0.35f, -10}, {1, 0}});
        tailLift = curve(u, {{0, 0}, {0.35f, 45}, {1, 0}});
        break;
      case Strike::Rear:
        // Up on the hind legs, forelegs and trunk raised, then down hard.
        b.euler.x = curve(u, {{0, 0}, {0.35f, -16}, {0.5f, -16}, {0.62f, 3}, {0.75f, 0}});
        b.offset.y = L_ * curve(u, {{0, 0}, {0.35f, 0.08f}, {0.5f, 0.08f}, {0.62f, -0.04f}, {0.8f, 0}});
        b.offset.z = L_ * curve(u, {{0, 0}, {0.35f, -0.05f}, {0.62f, 0.12f}, {1, 0}});
        front = {0, L_ * curve(u, {{0, 0}, {0.35f, 0.45f}, {0.5f, 0.45f}, {0.62f, 0}}), L_ * curve(u, {{0, 0}, {0.35f, 0.1f}, {0.62f, 0.15f}, {1, 0}})};
        headE.x = curve(u, {{0, 0}, {0.35f, -15}, {0.62f, 10}, {1, 0}});
        break;
      case Strike::Gape:
        b.offset.z = lunge * curve(u, {{0, 0}, {0.2f, -0.15f}, {0.4f, 1}, {0.65f, 0.6f}, {1, 0}});
        b.euler.x = curve(u, {{0, 0}, {0.2f, -3}, {0.4f, 4}, {1, 0}});
        front.z = 0.6f * b.offset.z;
        headE.x = curve(u, {{0, 0}, {0.2f, -25}, {0.38f, 10}, {1, 0}});
        jawOpen = curve(u, {{0, 0}, {0.2f, 55}, {0.34f, 55}, {0.4f, 0}});
        break;
    }
    body(p, b);
    if (r_.strike == Strike::Kick) {
      // Hind legs kick back freely; the forelegs carry the weight.
      for (const Leg& l : rig_.legs()) {
        if (l.front) {
          reach(p, l, b, restFoot(l));
        } else {
          p.rotation(l.name, {curve(u, {{0, 0}, {0.15f, -15}, {0.33f, 70}, {0.5f, 50}, {0.8f, 0}}) - b.euler.x, 0, 0});
          p.scale(l.name, vec3(1));
        }
      }
    } else {
      plant(p, b, front, back);
    }
    head(p, neck, headE);
    jaw(p, jawOpen);
    tail(p, u, 8, tailLift);
    ears(p, r_.strike == Strike::Rear ? curve(u, {{0, 0}, {0.3f, 40}, {0.65f, 40}, {1, 0}}) : 0.4f * r_.idleEars);
    if (!trunk_.empty()) {
      const bool rear = r_.strike == Strike::Rear;
      trunk(p, {vec3(rear ? curve(u, {{0, 0}, {0.35f, -80}, {0.5f, -90}, {0.62f, -10}, {0.75f, 10}, {1, 0}}) : 0, 0, 0),
                vec3(rear ? curve(u, {{0, 0}, {0.35f, -40}, {0.5f, -50}, {0.62f, 0}, {1, 0}}) : 0, 0, 0),
                vec3(rear ? curve(u, {{0, 0}, {0.35f, -50}, {0.5f, -60}, {0.62f, 10}, {1, 0}}) : 0, 0, 0)});
    }
  }

  // Squared up to the foe between strikes: low, swaying, tail lashing; horned animals paw
  // the ground, gapers hold the mouth open.
  void attackIdle(float t, Pose& p) const {
    const float u = t / 1.6f;
    BodyPose b;
    b.offset.y = -0.04f * L_ + 0.5f * r_.breath * L_ * wave(2 * u);
    b.euler.z = 2 * wave(u);
    body(p, b);
    vec3 front(0);
    if (r_.strike == Strike::Gore || r_.strike == Strike::Kick) {
      // One forefoot paws: forward and up, then dragged back.
      const float paw = hold(u, 0.1f, 0.3f, 0.35f, 0.55f);
      front = {0, 0.12f * L_ * paw, 0.15f * L_ * paw};
    }
    for (const Leg& l : rig_.legs()) reach(p, l, b, restFoot(l) + (l.front && !l.left ? front : vec3(0)));
    const float low = r_.strike == Strike::Kick ? -8.f : 8.f;
    head(p, {low, 6 * wave(u), 0}, {0.5f * low, 4 * wave(u + 0.1f), 0});
    jaw(p, r_.strike == Strike::Gape || r_.strike == Strike::Bite ? 10 + 5 * wave(2 * u) : 0);
    tail(p, 2 * u, 14, 15);
    ears(p, r_.strike == Strike::Rear ? 30 + 6 * wave(2 * u) : 0.3f * r_.idleEars);
    if (!trunk_.empty()) trunkSwing(p, u, 10, -12);
  }

  // Stagger, then fall on one side with the legs stiff, and stay there.
  void death(float t, Pose& p) const {
    const float T = 1.6f;
    const float t1 = 0.25f * T, t2 = 0.62f * T, t3 = 0.72f * T;
    float f;  // 0 standing .. 1 lying
    if (t < t1) {
      f = -0.04f * ramp(t, 0, t1);
    } else if (t < t2) {
      const float x = (t - t1) / (t2 - t1);
      f = -0.04f + 1.04f * x * x;  // falling faster and faster
    } else if (t < t3) {
      f = 1 - 0.04f * std::sin(3.14159265f * (t - t2) / (t3 - t2));  // a small bounce
    } else {
      f = 1;
    }
    const float side = float(r_.fall);
    const float restY = rig_.restPosition("Body").y;
    // Rolled a quarter turn, the body's side becomes its underside.
    const float lyingY = side > 0 ? -bodyLo_.x : bodyHi_.x;
    const float g = std::clamp(f, 0.f, 1.f);
    BodyPose b;
    b.euler.z = 90 * side * f;
    b.offset.y = lie_ * g;
    b.offset.x = -side * 0.5f * (restY - lyingY) * g;
    body(p, b);
    for (const Leg& l : rig_.legs()) {
      p.rotation(l.name, {(l.front ? -20.f : 20.f) * g, 0, 0});
      p.scale(l.name, vec3(1));
    }
    const float droop = side * 22 * smooth((t - t1) / (T - t1));
    head(p, {-10 * hold(t, 0, t1, t1, t2), 0, neck_ ? droop : 0}, {0, 0, neck_ ? 0.5f * droop : droop});
    jaw(p, 12 * g);
    tail(p, 0, 0, 0);
    ears(p, 0);
    trunk(p, {vec3(0, 0, -side * 20 * g), vec3(0, 0, -side * 10 * g), vec3(0)});  // it hangs: the other way down
  }

  // ---- crocodiles: legs splayed out sideways, swung by yaw, lifted by roll ----

  std::vector<ClipSpec> crocodile() const {
    std::vector<ClipSpec> out;
    out.push_back(clip("Idle", r_.idleLength, true, 12, [this](float t, Pose& p) { crocIdle(t, p); }));
    out.push_back(clip("Eat", r_.eatLength, false, 24, [this](float t, Pose& p) { crocEat(t, p); }));
    out.push_back(moving(clip("Walk", r_.walk.length, true, 64 / r_.walk.length, [this](float t, Pose& p) { crocStride(t, r_.walk, p); }), r_.walk));
    if (r_.graph == Graph::Player) {
      out.push_back(moving(clip("Run", r_.run.length, true, 64 / r_.run.length, [this](float t, Pose& p) { crocStride(t, r_.run, p); }), r_.run));
      ClipSpec dash = moving(clip("Dash", r_.dash.length, true, 128 / r_.dash.length, [this](float t, Pose& p) { crocBound(t, r_.dash, p); }), r_.dash);
      dash.feet.clear();
      for (const Leg& l : rig_.legs()) {
        const float down = l.front ? r_.lead + (l.left ? 0.f : 0.03f) : (l.left ? 0.f : 0.03f);
        dash.feet.push_back({"Foot" + l.name.substr(3), down, down + r_.dash.duty});
      }
      out.push_back(dash);
      out.push_back(moving(clip("WalkBack", r_.back.length, true, 64 / r_.back.length, [this](float t, Pose& p) { crocStride(t, r_.back, p, -1); }),
                           r_.back, -1));
      ClipSpec turn = clip("Turn", r_.turn.length, true, 64 / r_.turn.length, [this](float t, Pose& p) { crocTurn(t, r_.turn, p); });
      turn.turnSpeed = 2 * r_.turn.swing / (r_.turn.duty * r_.turn.length);
      standing(turn, r_.turn);
      turn.floor = true;
      out.push_back(turn);
      out.push_back(clip("Attack", r_.attackLength, false, 30, [this](float t, Pose& p) { crocAttack(t, p); }));
      out.push_back(clip("Jump", 0.9f, false, 30, [this](float t, Pose& p) { crocJump(t, p); }));
      out.push_back(lying(clip("Death", 1.6f, false, 30, [this](float t, Pose& p) { crocDeath(t, p); })));
    } else {
      out.push_back(moving(clip("Run", r_.run.length, true, 64 / r_.run.length, [this](float t, Pose& p) { crocStride(t, r_.run, p); }), r_.run));
      out.push_back(clip("Attack", r_.attackLength, false, 30, [this](float t, Pose& p) { crocAttack(t, p); }));
      out.push_back(clip("AttackIdle", 1.8f, true, 12, [this](float t, Pose& p) { crocThreat(t, p); }));
      out.push_back(lying(clip("Death", 1.6f, false, 30, [this](float t, Pose& p) { crocDeath(t, p); })));
    }
    return out;
  }

  // A sprawled leg: `swing` forward, `lift` up off the ground (both mirrored on the right).
  void crocLeg(Pose& p, const Leg& l, float swing, float lift) const {
    const float m = l.left ? 1.f : -1.f;
    p.rotation(l.name, {0, m * swing, -m * lift});
  }
  // Feet stay put while the body rises or sinks by `dy`: the legs turn down (or up) to it.
  float legsFor(float dy) const {
    vec3 lo, hi;
    rig_.bounds(rig_.legs().front().name, lo, hi);
    const float reach = std::max(-lo.x, 0.05f);
    return -deg(std::asin(std::clamp(dy / reach, -0.9f, 0.9f)));
  }
  void crocLegs(Pose& p, float lift) const {
    for (const Leg& l : rig_.legs()) crocLeg(p, l, 0, lift);
  }

  void crocIdle(float t, Pose& p) const {
    const float u = t / r_.idleLength;
    BodyPose b;
    b.offset.y = r_.breath * L_ * wave(2 * u);
    body(p, b);
    crocLegs(p, legsFor(b.offset.y));
    const float open = r_.gape * hold(u, 0.45f, 0.6f, 0.8f, 0.92f);
    p.rotation("Head", {-3 - 3 * wave(2 * u) - 0.6f * open, r_.look * wave(u), 0});
    jaw(p, open);
    tail(p, u, r_.idleTail, 0, 0.15f);
  }

  // Puts a sprawled leg's foot joint on `foot` (the root's frame): a roll lifts or lowers it,
  // a yaw swings it round the hip and a stretch along the leg's span keeps it on a straight
  // line as it swings, so a standing foot stays put while the body goes over it.
  void sprawl(Pose& p, const Leg& leg, const BodyPose& b, vec3 foot) const {
    const quat q = eng::Transform::fromEuler(rig_.restRotation("Body") + b.euler);
    const vec3 hip = rig_.restPosition("Body") + b.offset + q * leg.hip;
    const vec3 d = glm::inverse(q) * (foot - hip);
    const vec3 f = leg.foot;
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    const float side = f.x < 0 ? -1.f : 1.f;
    float stretch = 1, roll = 0, out = f.x;
    for (int i = 0; i < 8; ++i) {
      // Roll: (stretch * f.x) sin + f.y cos = d.y, the solution nearer the rest pose.
      const float A = stretch * f.x, B = f.y, R = std::max(std::sqrt(A * A + B * B), 1e-4f);
      const float alpha = std::atan2(B, A), s = std::asin(std::clamp(d.y / R, -1.f, 1.f));
      auto wrap = [](float x) { return std::remainder(x, kTau); };
      const float r1 = wrap(s - alpha), r2 = wrap(0.5f * kTau - s - alpha);
      roll = std::abs(r1) < std::abs(r2) ? r1 : r2;
      // Stretch: the rolled foot's reach out from the hip covers the horizontal distance.
      out = side * std::sqrt(std::max(h * h - f.z * f.z, 1e-6f));
      const float c = std::cos(roll);
      stretch = std::clamp((out + f.y * std::sin(roll)) / (f.x * (std::abs(c) > 0.2f ? c : 0.2f)), 0.6f, 1.8f);
    }
    const float yaw = std::remainder(std::atan2(d.x, d.z) - std::atan2(out, f.z), kTau);
    p.rotation(leg.name, {0, deg(yaw), deg(roll)});
    p.scale(leg.name, {stretch, 1, 1});
  }
  vec3 sprawledFoot(const Leg& l) const {
    const vec3 at = l.hipRoot + l.foot;
    return {at.x, 0, at.z};
  }

  // The sprawling walk: diagonal legs together, the body carried at the gait's height, rocking
  // and rolling; each foot stands still on the ground while it carries the body (footPath).
  void crocStride(float t, const Gait& g, Pose& p, float direction = 1) const {
    const float u = t / g.length;
    const float a = halfSweep(g);
    BodyPose b;
    b.offset.y = span_ * std::sin(rad(g.raise)) - 0.01f * L_ * std::abs(wave(u));
    b.euler = {g.lean, g.rock * wave(u), g.roll * wave(u)};
    body(p, b);
    for (const Leg& l : rig_.legs()) {
      const FootStep f = footPath(u + ((l.front == l.left) ? 0.f : 0.5f), g.duty);
      vec3 foot = sprawledFoot(l);
      foot.z += direction * a * f.along;
      foot.y += g.lift * span_ * f.lift;
      sprawl(p, l, b, foot);
    }
    // The head holds its line while the body swings; the tail carries the wave on.
    p.rotation("Head", {g.nod * wave(2 * u) + g.neck, -0.8f * g.rock * wave(u), 0});
    jaw(p, 0);
    tail(p, u - 0.25f, g.tail, g.tailLift, 0.14f);
  }

  // The bound: the hind feet come down together (the right a shade after the left), push,
  // then the fore feet, then the whole body leaps with the legs reaching forward for the next
  // landing. Each foot stands still on the ground while down (footPath with a short duty);
  // the body rises through the leap and pitches nose up off the hind feet, nose down onto
  // the fore feet.
  void crocBound(float t, const Gait& g, Pose& p) const {
    const float u = t / g.length;
    const float a = halfSweep(g);
    const float land = r_.lead + 0.03f + g.duty;  // the last foot leaves the ground
    const float flight = 1 - land;
    float air = u - land;
    air -= std::floor(air);
    const float s = std::clamp(air / flight, 0.f, 1.f);  // through the long leap
    BodyPose b;
    b.offset.y = span_ * std::sin(rad(g.raise)) + r_.hop * rig_.restPosition("Body").y * 4 * s * (1 - s);
    b.euler = {g.lean - 5 * wave(u - 0.5f * r_.lead + 0.1f), 0, g.roll * wave(u)};
    body(p, b);
    for (const Leg& l : rig_.legs()) {
      const float down = l.front ? r_.lead + (l.left ? 0.f : 0.03f) : (l.left ? 0.f : 0.03f);
      const FootStep f = footPath(u - down, g.duty, g.snap);
      vec3 foot = sprawledFoot(l);
      foot.z += a * f.along;
      foot.y += g.lift * span_ * f.lift;
      sprawl(p, l, b, foot);
    }
    p.rotation("Head", {g.nod * wave(u + 0.1f) + g.neck, 0, 0});
    jaw(p, 0);
    tail(p, u - 0.25f, g.tail, g.tailLift, 0.1f);
  }

  // Stepping round on the spot: each standing foot turns back about the root as the body
  // turns over it (`swing` degrees a stance), then steps round again; turning right at
  // playback 1, left played backwards.
  void crocTurn(float t, const Gait& g, Pose& p) const {
    const float u = t / g.length;
    BodyPose b;
    b.offset.y = span_ * std::sin(rad(g.raise)) - 0.01f * L_ * std::abs(wave(u));
    b.euler = {0, 0, g.roll * wave(u)};
    body(p, b);
    for (const Leg& l : rig_.legs()) {
      const FootStep f = footPath(u + ((l.front == l.left) ? 0.f : 0.5f), g.duty);
      vec3 foot = eng::Transform::fromEuler({0, g.swing * f.along, 0}) * sprawledFoot(l);
      foot.y += g.lift * span_ * f.lift;
      sprawl(p, l, b, foot);
    }
    p.rotation("Head", {g.nod * wave(2 * u), 0, 0});
    jaw(p, 0);
    tail(p, u - 0.25f, g.tail, g.tailLift, 0.14f);
  }

  void crocAttack(float t, Pose& p) const {
    const float u = t / r_.attackLength;
    BodyPose b;
    b.offset.z = r_.lunge * L_ * curve(u, {{0, 0}, {0.18f, -0.1f}, {0.36f, 1}, {0.6f, 0.8f}, {1, 0}});
    b.euler.y = curve(u, {{0, 0}, {0.18f, -4}, {0.38f, 5}, {1, 0}});
    body(p, b);
    for (const Leg& l : rig_.legs()) crocLeg(p, l, l.front ? curve(u, {{0, 0}, {0.36f, 20}, {1, 0}}) : curve(u, {{0, 0}, {0.36f, -12}, {1, 0}}), 0);
    p.rotation("Head", {curve(u, {{0, 0}, {0.18f, -24}, {0.32f, -16}, {0.38f, 4}, {0.6f, 0}}),
                        curve(u, {{0, 0}, {0.38f, 0}, {0.5f, 8}, {0.7f, -4}, {1, 0}}), 0});
    jaw(p, curve(u, {{0, 0}, {0.18f, 42}, {0.32f, 45}, {0.38f, 0}}));
    for (std::size_t i = 0; i < tail_.size(); ++i) {
      const float k = 1 + 0.3f * float(i), d = 0.04f * float(i);
      p.rotation(tail_[i], {0, k * curve(u - d, {{0, 0}, {0.18f, 6}, {0.4f, -9}, {0.62f, 4}, {1, 0}}), 0});
    }
  }

  void crocThreat(float t, Pose& p) const {
    const float u = t / 1.8f;
    BodyPose b;
    b.offset.y = 0.5f * r_.breath * L_ * wave(2 * u);
    b.euler.y = 3 * wave(u);
    body(p, b);
    crocLegs(p, legsFor(b.offset.y));
    const float open = 14 + 5 * wave(2 * u);
    p.rotation("Head", {-0.7f * open, -2.4f * wave(u), 0});
    jaw(p, open);
    tail(p, u, 14, 0, 0.15f);
  }

  // Chomps at the ground three times, then tosses the head back to swallow.
  void crocEat(float t, Pose& p) const {
    const float T = r_.eatLength;
    const float u = t / T;
    body(p, BodyPose{});
    crocLegs(p, 0);
    const float chomp = hold(u, 0.08f, 0.15f, 0.62f, 0.68f) * std::max(0.f, wave(3 * (u - 0.12f) / 0.52f));
    const float toss = hold(u, 0.7f, 0.8f, 0.88f, 1.0f);
    const float open = 26 * chomp + 20 * toss;
    p.rotation("Head", {3 * hold(u, 0, 0.12f, 0.62f, 0.72f) - 0.75f * open - 18 * toss, 4 * chomp, 0});
    jaw(p, open);
    tail(p, u, r_.idleTail, 0, 0.15f);
  }

  // Crouch, spring up with the legs pushed down, tuck them in the air, land soft.
  void crocJump(float t, Pose& p) const {
    const float u = t / 0.9f;
    BodyPose b;
    b.offset.y = L_ * curve(u, {{0, 0}, {0.16f, -0.25f}, {0.3f, 0.12f}, {0.72f, 0.05f}, {0.8f, -0.18f}, {1, 0}});
    b.euler.x = curve(u, {{0, 0}, {0.16f, 3}, {0.3f, -9}, {0.55f, 0}, {0.75f, 6}, {1, 0}});
    body(p, b);
    const float tuck = hold(u, 0.3f, 0.42f, 0.64f, 0.76f);
    const float push = curve(u, {{0, 0}, {0.16f, legsFor(-0.25f * L_)}, {0.3f, 18}, {0.36f, 0}, {0.8f, legsFor(-0.18f * L_)}, {1, 0}});
    for (const Leg& l : rig_.legs()) crocLeg(p, l, (l.front ? -30.f : 30.f) * tuck, 40 * tuck + push);
    p.rotation("Head", {curve(u, {{0, 0}, {0.16f, 4}, {0.3f, -12}, {0.7f, 0}, {0.8f, 5}, {1, 0}}), 0, 0});
    jaw(p, curve(u, {{0, 0}, {0.3f, 0}, {0.45f, 8}, {0.7f, 0}}));
    for (std::size_t i = 0; i < tail_.size(); ++i)
      p.rotation(tail_[i], {curve(u - 0.03f * float(i), {{0, 0}, {0.16f, -4}, {0.45f, 5}, {0.8f, -4}, {1, 0}}), 0, 0});
  }

  // Rolls over onto its back, legs up, and stays there (rolling over its side lifts it:
  // the clip's floor takes care of that).
  void crocDeath(float t, Pose& p) const {
    const float T = 1.6f;
    const float x = ramp(t, 0.2f * T, 0.7f * T);
    const float side = float(r_.fall);
    BodyPose b;
    b.euler.z = side * 180 * x;
    b.offset.y = lie_ * x;
    body(p, b);
    for (const Leg& l : rig_.legs()) crocLeg(p, l, (l.front ? 15.f : -15.f) * x, -25 * x);
    p.rotation("Head", {-10 * hold(t, 0, 0.3f, 0.3f, 0.8f), 10 * x, 0});
    jaw(p, 14 * x);
    for (std::size_t i = 0; i < tail_.size(); ++i)
      p.rotation(tail_[i], {0, side * 7 * x * (1 + 0.2f * float(i)) + 10 * (1 - x) * x * wave(1.5f * t - 0.1f * float(i)), 0});
  }

  // ---- the snake: segments yawing in a wave that runs down the body ----

  std::vector<ClipSpec> snake() const {
    std::vector<ClipSpec> out;
    out.push_back(clip("Idle", r_.idleLength, true, 12, [this](float t, Pose& p) { snakeIdle(t, p); }));
    out.push_back(clip("Eat", r_.eatLength, false, 24, [this](float t, Pose& p) { snakeEat(t, p); }));
    out.push_back(slithering(clip("Walk", r_.walk.length, true, 16 / r_.walk.length, [this](float t, Pose& p) { slither(t, r_.walk, p); })));
    out.push_back(slithering(clip("Run", r_.run.length, true, 16 / r_.run.length, [this](float t, Pose& p) { slither(t, r_.run, p); })));
    out.push_back(clip("Attack", r_.attackLength, false, 30, [this](float t, Pose& p) { snakeStrike(t, p); }));
    out.push_back(clip("AttackIdle", 1.6f, true, 12, [this](float t, Pose& p) { snakeRaised(t, p); }));
    out.push_back(lying(clip("Death", 1.6f, false, 30, [this](float t, Pose& p) { snakeDeath(t, p); })));
    return out;
  }

  // Raises the front segment's joint by `up` with its back end still on the ground: the
  // segment tips up and the next one tips back to level.
  float snakeRaise(Pose& p, float up, vec3 offset = vec3(0), float yaw = 0) const {
    // The front segment pivots on the joint of the next one, which stays on the ground.
    const float len = tail_.empty() ? 0.5f : std::max(-rig_.restPosition(tail_.front()).z, 0.05f);
    const float tip = deg(std::asin(std::clamp(up / len, 0.f, 0.9f)));
    body(p, BodyPose{offset + vec3(0, up, 0), {-tip, yaw, 0}});
    return tip;
  }
  void snakeTail(Pose& p, float coil, float tip, float waveAmount, float cycles) const {
    for (std::size_t i = 0; i < tail_.size(); ++i) {
      const vec3 rest = rig_.restRotation(tail_[i]);
      const float yaw = rest.y * coil + waveAmount * wave(cycles - 0.14f * float(i + 1));
      // The first segment tips back to level, then bends about the level up axis (in the
      // engine's Euler order the yaw would come last and tilt the tail sideways).
      const quat q = eng::Transform::fromEuler({i == 0 ? tip : 0, 0, 0}) * eng::Transform::fromEuler({0, yaw, 0});
      p.rotation(tail_[i], eng::Transform::toEuler(q));
    }
  }

  void snakeIdle(float t, Pose& p) const {
    const float u = t / r_.idleLength;
    const float tip = snakeRaise(p, r_.breath * L_ * (1.5f + wave(2 * u)), vec3(0), 3 * wave(u));
    snakeTail(p, 1 + 0.08f * wave(u), tip, 3, u);
    p.rotation("Head", {tip - 6 - 4 * wave(2 * u), r_.look * wave(u + 0.1f), 0});
  }

  // A slither without slip: the body goes forward as fast as its wave runs back along it, one
  // segment every `kLag` of a cycle.
  static constexpr float kLag = 0.14f;
  ClipSpec slithering(ClipSpec c) const {
    const float segment = tail_.empty() ? 0.5f : std::max(-rig_.restPosition(tail_.front()).z, 0.05f);
    c.groundSpeed = segment / (kLag * c.length);
    return c;
  }

  void slither(float t, const Gait& g, Pose& p) const {
    const float u = t / g.length;
    // Each joint bends a little after the one in front: the S travels back along the body.
    const float front = g.swing * wave(u);
    body(p, BodyPose{vec3(0), {0, front, 0}});
    for (std::size_t i = 0; i < tail_.size(); ++i)
      p.rotation(tail_[i], {0, g.swing * (1 + 0.08f * float(i)) * wave(u - kLag * float(i + 1)), 0});
    p.rotation("Head", {g.nod * wave(2 * u), -0.85f * front, 0});
  }

  void snakeEat(float t, Pose& p) const {
    const float T = r_.eatLength;
    const float up = hold(t, 0, 0.5f, T - 0.6f, T);
    const float strike = hold(t, 0.5f, 0.7f, T - 1.2f, T - 0.9f) * std::max(0.f, wave(2 * (t - 0.5f) / (T - 1.7f)));
    const float gulp = hold(t, T - 1.1f, T - 0.8f, T - 0.4f, T);
    const float tip = snakeRaise(p, 1.5f * L_ * up);
    snakeTail(p, 1, tip, 2 * gulp, t);
    p.rotation("Head", {tip + 12 * up + 20 * strike - 30 * gulp, 8 * gulp * wave(2 * t), 0});
  }

  // Rears up with the body coiled tighter, strikes forward and down, draws back.
  void snakeStrike(float t, Pose& p) const {
    const float u = t / r_.attackLength;
    const float up = L_ * curve(u, {{0, 0}, {0.25f, 5}, {0.4f, 2.5f}, {0.7f, 3}, {1, 0}});
    const float forward = L_ * curve(u, {{0, 0}, {0.25f, -1}, {0.4f, 4}, {0.65f, 2}, {1, 0}});
    const float tip = snakeRaise(p, up, {0, 0, forward});
    snakeTail(p, curve(u, {{0, 1}, {0.25f, 1.4f}, {0.5f, 1.2f}, {1, 1}}), tip, 0, 0);
    p.rotation("Head", {tip + curve(u, {{0, 0}, {0.25f, -10}, {0.4f, 25}, {0.7f, 5}, {1, 0}}), 0, 0});
  }

  void snakeRaised(float t, Pose& p) const {
    const float u = t / 1.6f;
    const float tip = snakeRaise(p, L_ * (4 + 0.3f * wave(2 * u)), vec3(0), 10 * wave(u));
    snakeTail(p, 1.3f, tip, 3, u);
    p.rotation("Head", {tip - 5, -8 * wave(u), 0});
  }

  // Writhes, rolls over onto its back and lies still.
  void snakeDeath(float t, Pose& p) const {
    const float T = 1.6f;
    const float x = ramp(t, 0.1f * T, 0.6f * T);
    const float writhe = (1 - ramp(t, 0.3f * T, T)) * 25;
    body(p, BodyPose{vec3(0, lie_ * x, 0), {0, writhe * 0.4f * wave(2.5f * t / T), 180 * x * float(r_.fall)}});
    for (std::size_t i = 0; i < tail_.size(); ++i) {
      const float rest = rig_.restRotation(tail_[i]).y;
      p.rotation(tail_[i], {0, rest * (1 - 0.4f * x) + writhe * wave(2.5f * t / T - 0.15f * float(i + 1)), 0});
    }
    p.rotation("Head", {0, 10 * x, 0});
  }

  const Rig& rig_;
  const Recipe& r_;
  bool neck_ = false;
  std::vector<std::string> tail_, trunk_, ears_;
  vec3 bodyLo_{0}, bodyHi_{0};
  float L_ = 1;
  float span_ = 0;  // mean reach of the feet out from the hips, sideways
  mutable float lie_ = 0;  // the body's drop to lie on the ground, found from the end pose
};

}  // namespace

std::vector<ClipSpec> buildClips(const Rig& rig, const Recipe& r) { return std::make_shared<Builder>(rig, r)->clips(); }

}  // namespace animgen
