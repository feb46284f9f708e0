#pragma once
// What an animator's tracks write to, bound per animator (engine/anim internal).
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"

namespace eng {

// One animated value: a transform property or a component's field, bound for this animator.
// Each step the layers blend into `value`, and the result is written once.
struct Animator::Target {
  Ref<GameObject> object;
  Ref<Component> component;
  void* address = nullptr;  // of the field inside `component`
  TrackProperty property = TrackProperty::Position;
  TypeKind valueKind = TypeKind::Vec3;
  int channel = -1;
  int width = 3;
  bool discrete = false;
  // Blend of this step: the layer that wrote last, its weight so far, the value (a rotation
  // as a quaternion x, y, z, w).
  int layer = -1;
  float weight = 0;
  float value[4] = {0, 0, 0, 0};
};

// A foot the clips stand on, held on the ground while it stands (AnimatorFeet.cpp).
struct Animator::FootRun {
  Ref<GameObject> foot, leg;  // the sole's joint and the leg it hangs from
  int stance = 0;             // this step: 1 standing, 0 not (or no clip says)
  float swing = -1;           // this step, off the ground: the share of its clip's swing gone by (-1: no clip says)
  bool held = false;
  vec3 world{0};              // where it stands, while held
  vec3 carry{0};              // at lift-off, from the clip's foot to the held one, in the leg's parent's frame
  float carryLeft = 0;        // seconds of the carry still fading out
};

}  // namespace eng
