#include "game/ui/InGamePopup.h"

#include <algorithm>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/ui/CameraFacing.h"
#include "game/wildlife/MonoPull.h"

TIDEMAW_COMPONENT(InGamePopup) {
  d.field("text", &InGamePopup::text);
  d.field("TTL", &InGamePopup::TTL);
  d.field("speed", &InGamePopup::speed);
  d.field("fade_time", &InGamePopup::fade_time);
  d.field("color", &InGamePopup::color);
  d.field("special_ttl", &InGamePopup::special_ttl);
  d.routine("cr_Flash", &InGamePopup::cr_Flash);
}

InGamePopup* InGamePopup::ShowFromPool(eng::vec3 point, eng::Color col, const std::string& val, float ttl) {
  MonoPull* pool = MonoPull::Instance.get();
  if (!pool) {
    static bool warned = false;
    if (!warned) eng::log::warn("InGamePopup: no pool in the scene; \"" + val + "\" not shown");
    warned = true;
    return nullptr;
  }
  eng::GameObject* obj = pool->Pop("Popup");
  if (!obj) return nullptr;
  auto* popup = obj->getComponent<InGamePopup>();
  if (!popup) {
    eng::log::warn(obj->path() + ": a \"Popup\" of the pool without InGamePopup; given back");
    pool->Return(obj, "Popup");
    return nullptr;
  }
  popup->Show(point, col, val, ttl);
  return popup;
}

void InGamePopup::Show(eng::vec3 point, eng::Color col, const std::string& val, float ttl) {
  gameObject()->setActive(true);
  transform().setPosition(point);
  color = col;
  if (eng::TextMesh* t = text.get()) {
    t->color = col;
    t->text = val;
  } else {
    static bool warned = false;  // one line for the whole kind: every popup is a copy of one template
    if (!warned) eng::log::warn(gameObject()->path() + ": InGamePopup has no text; \"" + val + "\" not shown");
    warned = true;
  }
  special_ttl = ttl == 0 ? TTL : ttl;
  startRoutine(cr_Flash(), "cr_Flash");
  if (eng::TextMesh* t = text.get()) t->sortingOrder = 10;
}

void InGamePopup::FaceCamera() {
  eng::Transform* cam = PlayerCameraTransform(*this);
  eng::quat q;
  // Turned away from the camera: text reads from the side its +Z points away from.
  if (cam && HeadingTowards(transform().position(), cam->position(), true, q)) transform().setRotation(q);
}

eng::Routine InGamePopup::cr_Flash() {
  const eng::Color c = color;
  float t = 0;
  FaceCamera();
  while (t < special_ttl) {
    co_await eng::NextFrame{};
    const float dt = eng::Time::deltaTime();
    FaceCamera();
    t += dt;
    transform().translate(eng::vec3(0, speed * dt, 0));
    float alpha = 1;
    if (t >= special_ttl - fade_time) alpha = fade_time > 0 ? (special_ttl - t) / fade_time : 0;
    if (eng::TextMesh* m = text.get()) m->color = eng::Color{c.r, c.g, c.b, std::clamp(alpha, 0.f, 1.f)};
  }
  if (MonoPull* pool = MonoPull::Instance.get()) {
    pool->Return(gameObject(), "Popup");
  } else {
    gameObject()->setActive(false);
  }
}
