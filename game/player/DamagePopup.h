#pragma once
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"

// The red flash on a hit; the "Flash" clip ends with the AE_Hide event.
class DamagePopup : public eng::Component {
 public:
  eng::Ref<eng::Animator> anim;

  void Show();
  void AE_Hide();
};
