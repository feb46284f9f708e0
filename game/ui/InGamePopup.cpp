#include "game/ui/InGamePopup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "game/ui/CameraFacing.h"
#include "game/ui/PopupInfo.h"
#include "game/ui/PopupKeepOut.h"
#include "game/ui/ScreenSpace.h"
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

namespace {
// The labels floating now, in the order shown: each new one makes room above those it meets.
std::vector<eng::Ref<InGamePopup>> g_floating;
constexpr float kLabelGap = 2;       // px between stacked labels
constexpr float kMessageMargin = 6;  // px kept between a label and a message line
}  // namespace

// Labels shown at one spot within a moment (two bites, a kill and its reward, a meal) would
// print over each other as they rise at one speed: a new one starts just above any it meets
// on screen.
void InGamePopup::MakeRoom() {
  std::erase_if(g_floating, [this](const eng::Ref<InGamePopup>& r) {
    return !r || r.get() == this || !r->gameObject()->activeInHierarchy();
  });
  const eng::TextMesh* m = text.get();
  ScreenPoint p;
  if (m && ProjectToScreen(transform().position(), p)) {
    eng::vec3 at = transform().position();
    const eng::vec2 half = m->worldSize() * 0.5f * p.pixelsPerMetre;
    // Each move goes up past one label, so a pass per label ends it.
    for (std::size_t pass = 0, moved = 1; moved && pass <= g_floating.size(); ++pass) {
      moved = 0;
      for (const auto& r : g_floating) {
        const eng::TextMesh* om = r->text.get();
        ScreenPoint o;
        if (!om || !ProjectToScreen(r->transform().position() - r->shift_, o)) continue;
        const eng::vec2 ohalf = om->worldSize() * 0.5f * o.pixelsPerMetre;
        const eng::ScreenRect area{o.at.x - ohalf.x, o.at.y - ohalf.y, 2 * ohalf.x, 2 * ohalf.y};
        // Below or on it: lift it until its bottom clears the other's top.
        const float lift = p.at.y + half.y - (area.y - kLabelGap);
        if (PushBelow(p, half, area, kLabelGap) > 0 && lift > 0) {
          at.y += lift / p.pixelsPerMetre;
          p.at.y -= lift;
          moved = 1;
        }
      }
    }
    transform().setPosition(at);
  }
  g_floating.emplace_back(this);
}

// A message line or a marked panel (a level up, the mission) is read first: a label that would
// show over it is drawn just below it instead, and below any label already moved there, so a
// stack stays apart; it floats back to its own place once clear.
void InGamePopup::KeepClearOfMessages() {
  const eng::vec3 floating = transform().position() - shift_;
  shift_ = eng::vec3(0);
  const eng::TextMesh* m = text.get();
  ScreenPoint p;
  if (m && !(PopupInfo::Showing().empty() && PopupKeepOut::Active().empty()) && ProjectToScreen(floating, p)) {
    const eng::vec2 half = m->worldSize() * 0.5f * p.pixelsPerMetre;
    std::vector<eng::ScreenRect>& areas = scratchAreas();
    areas.clear();
    for (const auto& info : PopupInfo::Showing()) {
      eng::ScreenRect area;
      if (info->TextArea(area)) areas.push_back(area);
    }
    for (const auto& box : PopupKeepOut::Active()) areas.push_back(box->Area());
    float push = 0;
    for (const eng::ScreenRect& area : areas) push = std::max(push, PushBelow(p, half, area, kMessageMargin));
    if (push > 0) {
      p.at.y += push;
      // Labels moved aside earlier this frame are in the way too; each pass passes one.
      for (std::size_t pass = 0, moved = 1; moved && pass <= g_floating.size(); ++pass) {
        moved = 0;
        for (const auto& r : g_floating) {
          if (!r || r.get() == this || r->shift_ == eng::vec3(0) || !r->text) continue;
          ScreenPoint o;
          if (!ProjectToScreen(r->transform().position(), o)) continue;
          const eng::vec2 oh = r->text->worldSize() * 0.5f * o.pixelsPerMetre;
          const float more = PushBelow(p, half, {o.at.x - oh.x, o.at.y - oh.y, 2 * oh.x, 2 * oh.y}, kLabelGap);
          if (more > 0) {
            p.at.y += more;
            push += more;
            moved = 1;
          }
        }
      }
      if (const eng::Transform* cam = PlayerCameraTransform(*this)) shift_ = -cam->up() * (push / p.pixelsPerMetre);
    }
  }
  transform().setPosition(floating + shift_);
}

std::vector<eng::ScreenRect>& InGamePopup::scratchAreas() {
  static std::vector<eng::ScreenRect> areas;  // kept between frames: no allocation a frame
  return areas;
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
  shift_ = eng::vec3(0);
  FaceCamera();
  bool placed = false;
  while (t < special_ttl) {
    co_await eng::NextFrame{};
    // Where the caller put it is known from the first frame on (callers move it after Show).
    if (!placed) MakeRoom();
    placed = true;
    const float dt = eng::Time::deltaTime();
    FaceCamera();
    t += dt;
    transform().translate(eng::vec3(0, speed * dt, 0));
    KeepClearOfMessages();
    float alpha = 1;
    if (t >= special_ttl - fade_time) alpha = fade_time > 0 ? (special_ttl - t) / fade_time : 0;
    if (eng::TextMesh* m = text.get()) m->color = eng::Color{c.r, c.g, c.b, std::clamp(alpha, 0.f, 1.f)};
  }
  transform().setPosition(transform().position() - shift_);
  shift_ = eng::vec3(0);
  if (MonoPull* pool = MonoPull::Instance.get()) {
    pool->Return(gameObject(), "Popup");
  } else {
    gameObject()->setActive(false);
  }
}
