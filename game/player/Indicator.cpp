#include "game/player/Indicator.h"

#include "engine/core/Describe.h"

TIDEMAW_COMPONENT(Indicator) {
  d.field("fill", &Indicator::fill);
  d.field("anim", &Indicator::anim);
  d.field("value", &Indicator::value);
  d.field("panic", &Indicator::panic);
}

void Indicator::Value(float v) {
  if (fill) fill->fillAmount = v;
  value = v;
}

// The animator is touched only on a change, so its warning clip is not restarted each tick.
void Indicator::Panic(bool v) {
  if (v == panic) return;
  if (anim) anim->setBool("LOW", v);
  panic = v;
}
