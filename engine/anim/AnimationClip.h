#pragma once
// Keyframed clips: tracks on the animated object or a named descendant (its position,
// rotation, scale or active flag, or any reflected field of one of its components), and
// events that call a method by name at a clip time.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"

namespace eng {

enum class TrackProperty : uint8_t { Position, Rotation, Scale, Active, Field };
enum class Interpolation : uint8_t { Linear, Step };

struct AnimationTrack {
  static constexpr int kMaxWidth = 4;

  std::string path;  // relative to the animator's object; empty: the object itself
  TrackProperty property = TrackProperty::Position;
  std::string component;  // Field tracks: the component kind...
  std::string field;      // ...and its field (without a channel suffix)
  const ComponentKind* kind = nullptr;
  TypeKind valueKind = TypeKind::Vec3;  // of the whole property or field
  int channel = -1;                     // -1: the whole value; else x/y/z/w or r/g/b/a
  int width = 3;                        // floats per key
  Interpolation interpolation = Interpolation::Linear;
  std::vector<float> times;   // ascending
  std::vector<float> values;  // width floats per key

  // Flags and step tracks hold each key until the next; flags and whole numbers do not
  // crossfade either: the heavier side of a blend wins.
  bool stepped() const;
  bool discrete() const;
  // The value at clip time t into out[0..width).
  void sample(float t, float* out) const;
};

struct AnimationEvent {
  float time = 0;  // seconds of clip time
  std::string method;
  Arg arg;
};

// A foot the clip stands on the ground for part of each cycle: the joint at its sole (a child
// of the leg that carries it) and the share of the clip it is down, from `down` to `up`
// (normalized times; up < down wraps over the loop's seam).
struct ClipFoot {
  std::string path;
  float down = 0, up = 0;
  bool standing(float u) const { return down <= up ? (u >= down && u < up) : (u >= down || u < up); }
};

struct AnimationClip {
  std::string name;
  float length = 1;  // seconds; a clip of length 0 (a pose) counts as 1 second long
  // What a locomotion clip covers at playback 1, so a state can play it at the pace of the
  // body's real motion: metres per second along the body's forward axis (negative: backward),
  // or degrees per second of turning on the spot (positive: to the right). 0: not recorded.
  float groundSpeed = 0;
  float turnSpeed = 0;
  std::vector<AnimationTrack> tracks;
  std::vector<AnimationEvent> events;  // by time, ties in file order
  std::vector<ClipFoot> feet;          // the animator holds these still while they stand
};

}  // namespace eng
