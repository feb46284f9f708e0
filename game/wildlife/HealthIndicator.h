#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/ui/SpriteRenderer.h"

// The health bar above an animal: fill scaled along x, fades in and out, faces the camera.
class HealthIndicator : public eng::Component {
 public:
  eng::Ref<eng::SpriteRenderer> sr_fill;
  eng::Ref<eng::SpriteRenderer> sr_back;
  float anim_time = 0.5f;
  eng::Ref<eng::Transform> fill_trans;
  float base_x_scale = 1;
  float x_scale = 1;
  eng::vec3 tmp_vect{1, 1, 1};
  bool inited = false;

  void Init();
  float value() const;
  void value(float v);
  void Show();
  void Hide();
  eng::Routine cr_Show();
  eng::Routine cr_Hide();
  void update() override;

 private:
  void SetAlpha(float a);
  bool toldNoFill_ = false;  // Init runs on every spawn: tell the fault once
};
