/*
 * Shows the hit flash by switching its object on and playing a clip, and hides it again through
 * AE_Hide.
 */
#include "game/player/DamagePopup.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"

TIDEMAW_COMPONENT(DamagePopup) {
  d.field("anim", &DamagePopup::anim);
  d.method("Show", &DamagePopup::Show);
  d.method("AE_Hide", &DamagePopup::AE_Hide);
}

// A hit during the flash restarts it.
void DamagePopup::Show() {
  // Comes before play because AE_Hide leaves the object switched off.
  gameObject()->setActive(true);
  if (anim) anim->play("Flash");
}

void DamagePopup::AE_Hide() { gameObject()->setActive(false); }
