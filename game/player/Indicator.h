#pragma once
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/ui/Image.h"

// A stat bar: fill amount shows the fraction; "LOW" on the animator is the warning look.
class Indicator : public eng::Component {
 public:
  eng::Ref<eng::Image> fill;
  eng::Ref<eng::Animator> anim;
  float value = 1;
  bool panic = false;

  float Value() const { return value; }
  void Value(float v);
  bool Panic() const { return panic; }
  void Panic(bool v);
};
