#include "engine/core/FarUpdate.h"

#include <algorithm>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/ViewHint.h"

namespace eng {

TIDEMAW_COMPONENT(FarUpdate) {
  d.field("distance", &FarUpdate::distance);
  d.field("every", &FarUpdate::every);
  d.field("radius", &FarUpdate::radius);
  d.field("turnSpeed", &FarUpdate::turnSpeed);
}

// Handed out again (a pool), it starts at the full rate wherever it was left.
void FarUpdate::onEnable() { apply(false); }

void FarUpdate::update() {
  const ViewHint& view = viewHint();
  bool far = false;
  const int n = std::clamp(every, 1, 255);
  if (view.valid && n > 1) {
    const vec3 at = transform().position();
    const vec3 off = at - view.eye;
    // It looks every frame; a new rate holds from the next one.
    const float turn = glm::radians(std::max(turnSpeed, 0.f)) * 2 * Time::unscaledDeltaTime();
    far = glm::dot(off, off) > distance * distance && !view.mayShow(at, std::max(radius, 0.f), turn);
  }
  if (far != reduced_) apply(far);
}

void FarUpdate::apply(bool far) {
  reduced_ = far;
  const int n = far ? std::clamp(every, 1, 255) : 1;
  // One stagger for the whole object, so its parts' callbacks keep their order in a frame.
  const auto phase = static_cast<uint32_t>(serial() % static_cast<uint64_t>(n));
  // Not itself: it looks every frame, so an object coming into view is back at once.
  gameObject()->visit([&](GameObject* g) {
    for (const auto& c : g->components()) {
      if (c.get() != this) c->setUpdateRate(n, phase);
    }
  });
}

}  // namespace eng
