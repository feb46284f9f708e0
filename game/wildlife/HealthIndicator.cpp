#include "game/wildlife/HealthIndicator.h"

#include <algorithm>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/ViewHint.h"
#include "game/ui/CameraFacing.h"

TIDEMAW_COMPONENT(HealthIndicator) {
  d.field("sr_fill", &HealthIndicator::sr_fill);
  d.field("sr_back", &HealthIndicator::sr_back);
  d.field("anim_time", &HealthIndicator::anim_time);
  d.field("fill_trans", &HealthIndicator::fill_trans);
  d.field("base_x_scale", &HealthIndicator::base_x_scale);
  d.field("x_scale", &HealthIndicator::x_scale);
  d.field("tmp_vect", &HealthIndicator::tmp_vect);
  d.field("inited", &HealthIndicator::inited);
  d.method("Init", &HealthIndicator::Init);
  d.method("Show", &HealthIndicator::Show);
  d.method("Hide", &HealthIndicator::Hide);
  d.routine("cr_Show", &HealthIndicator::cr_Show);
  d.routine("cr_Hide", &HealthIndicator::cr_Hide);
}

void HealthIndicator::Init() {
  if (inited) return;
  eng::SpriteRenderer* fill = sr_fill.get();
  if (!fill) {
    if (!toldNoFill_) eng::log::warn(gameObject()->path() + ": HealthIndicator has no sr_fill; the bar shows no value");
    toldNoFill_ = true;
    return;
  }
  fill_trans = &fill->transform();
  base_x_scale = x_scale = fill_trans->localScale().x;
  inited = true;
}

float HealthIndicator::value() const { return base_x_scale != 0 ? x_scale / base_x_scale : 0; }

void HealthIndicator::value(float v) {
  x_scale = base_x_scale * v;
  tmp_vect.x = x_scale;
  if (eng::Transform* t = fill_trans.get()) t->setLocalScale(tmp_vect);
}

void HealthIndicator::Show() { startRoutine(cr_Show(), "cr_Show"); }
void HealthIndicator::Hide() { startRoutine(cr_Hide(), "cr_Hide"); }

void HealthIndicator::SetAlpha(float a) {
  // White: the fill's tint comes from its sprite image.
  const eng::Color c{1, 1, 1, std::clamp(a, 0.f, 1.f)};
  if (eng::SpriteRenderer* f = sr_fill.get()) f->color = c;
  if (eng::SpriteRenderer* b = sr_back.get()) b->color = c;
}

eng::Routine HealthIndicator::cr_Show() {
  float t = 0;
  while (t < anim_time) {
    co_await eng::NextFrame{};
    t += eng::Time::deltaTime();
    SetAlpha(t / anim_time);
  }
}

eng::Routine HealthIndicator::cr_Hide() {
  float t = anim_time;
  while (t > 0) {
    co_await eng::NextFrame{};
    t -= eng::Time::deltaTime();
    SetAlpha(t / anim_time);
  }
}

void HealthIndicator::update() {
  // Out of the camera's view (as of the last frame, with room to turn) nobody sees which way
  // it faces; it is turned again before it comes into view. The test goes by the animal it
  // hangs over, whose pose is fresh, with room for the bar's offset: the bar's own pose would
  // be worked out again each frame the animal moved, only to be thrown away.
  if (const eng::GameObject* up = gameObject()->parent()) {
    const eng::Transform& u = up->transform();
    const eng::vec3 s = glm::abs(u.lossyScale());
    const float reach = glm::length(transform().localPosition()) * std::max({s.x, s.y, s.z}) + 1;
    if (!eng::viewHint().mayShow(u.position(), reach)) return;
  }
  const eng::vec3 at = transform().position();
  if (!eng::viewHint().mayShow(at, 1)) return;
  eng::Transform* cam = PlayerCameraTransform(*this);
  eng::quat q;
  if (cam && HeadingTowards(at, cam->position(), false, q)) transform().setRotation(q);
}
