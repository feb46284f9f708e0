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

}  // namespace eng
