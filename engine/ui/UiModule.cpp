#include "engine/ui/UiModule.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/WorldRenderer.h"

namespace eng {

TIDEMAW_MODULE(UiModule, 400);

namespace {
UiModule* g_current = nullptr;
constexpr int64_t kCameraSearchEvery = 30;  // frames between searches for a tagged camera

// Takes `r` out of `list`, keeping the order of the rest.
template <class T>
void eraseRef(std::vector<Ref<T>>& list, T* r) {
  std::erase_if(list, [r](const Ref<T>& x) { return x.get() == r || !x; });
}

// A canvas with another canvas above it only switches its subtree; it is drawn with that one.
bool isRoot(const Canvas* c) {
  for (const GameObject* o = c->gameObject()->parent(); o; o = o->parent()) {
    if (o->getComponent<Canvas>()) return false;
  }
  return true;
}
}  // namespace

UiModule::UiModule(Engine& engine) : engine_(engine), sprites_(engine.contentDir() / "sprites") {
  g_current = this;
  AssetKind<Sprite>::name = "sprite";
  AssetKind<Sprite>::loader = [this](std::string_view name, std::string& error) { return sprites_.get(name, error); };
}

UiModule::~UiModule() {
  AssetKind<Sprite>::loader = nullptr;
  if (g_current == this) g_current = nullptr;
}

UiModule* UiModule::current() { return g_current; }

void UiModule::setScreenSize(vec2 pixels) {
  if (!(pixels.x >= 1 && pixels.y >= 1 && std::isfinite(pixels.x) && std::isfinite(pixels.y))) {
    log::error("ui: screen size " + std::to_string(pixels.x) + " x " + std::to_string(pixels.y) +
               " is not a size; keeping " + std::to_string(int(screen_.x)) + " x " + std::to_string(int(screen_.y)));
    return;
  }
  screen_ = pixels;
}

// ---- registration ---------------------------------------------------------------------------

void UiModule::addCanvas(Canvas* c) { canvases_.push_back(c); }
void UiModule::removeCanvas(Canvas* c) { eraseRef(canvases_, c); }

void UiModule::addEventSystem(EventSystem* e) {
  if (EventSystem* first = currentEventSystem()) {
    log::warn("ui: a second EventSystem on \"" + e->gameObject()->path() + "\" waits; \"" +
              first->gameObject()->path() + "\" is the current one");
  }
  eventSystems_.push_back(e);
}
void UiModule::removeEventSystem(EventSystem* e) { eraseRef(eventSystems_, e); }

EventSystem* UiModule::currentEventSystem() const {
  for (const auto& e : eventSystems_) {
    if (EventSystem* p = e.get()) return p;
  }
  return nullptr;
}

// Registration order is draw order among equal sorting orders (a bar's fill over its back),
// so a renderer going leaves an empty entry rather than swapping the last one in; the list is
// closed up, in order, once empty entries are half of it. Removal is O(1) amortized, which
// matters when a scene with thousands of world-space bars goes.
void UiModule::prepareWorldRenderer() {
  // Closing up waits for 16 empty entries and for them to be half the list: at most twice
  // the renderers, and 16.
  const std::size_t most = 2 * ++worldPrepared_ + 16;
  if (world_.capacity() < most) world_.reserve(std::max(most, 2 * world_.capacity()));
  if (facing_.capacity() < most) facing_.reserve(world_.capacity());
}

void UiModule::listFacing(WorldRenderer* r) {
  if (r->facingListed_) return;
  r->facingListed_ = true;
  facing_.push_back(r);
}

void UiModule::addWorldRenderer(WorldRenderer* r) {
  r->uiSlot_ = world_.size();
  world_.push_back(r);
}

void UiModule::removeWorldRenderer(WorldRenderer* r) {
  const std::size_t i = r->uiSlot_;
  if (i < world_.size() && world_[i].get() == r) {
    world_[i].reset();
  } else {
    // Registered with another module: not ours to find by its slot.
    auto it = std::find_if(world_.begin(), world_.end(), [r](const Ref<WorldRenderer>& x) { return x.get() == r; });
    if (it == world_.end()) return;
    it->reset();
  }
  ++worldHoles_;
  if (worldHoles_ < 16 || worldHoles_ * 2 < world_.size()) return;
  std::size_t kept = 0, scanned = 0;
  for (std::size_t j = 0; j < world_.size(); ++j) {
    WorldRenderer* w = world_[j].get();
    if (!w) continue;
    if (j < facingScanned_) ++scanned;
    w->uiSlot_ = kept;
    world_[kept++] = world_[j];
  }
  world_.resize(kept);
  facingScanned_ = scanned;
  worldHoles_ = 0;
}

// ---- layout ---------------------------------------------------------------------------------

void UiModule::layout() {
  draw_.clear();
  roots_.clear();
  for (const auto& ref : canvases_) {
    Canvas* c = ref.get();
    if (c && c->isActiveAndEnabled() && isRoot(c)) roots_.push_back(c);
  }
  // Creation orders are unique, so this order is total; stable_sort would allocate each frame.
  std::sort(roots_.begin(), roots_.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortOrder != b->sortOrder ? a->sortOrder < b->sortOrder : a->creationOrder() < b->creationOrder();
  });
  for (Canvas* c : roots_) {
    const UiFrame f = canvasFrame(screen_, c->scaleFor(screen_));
    for (const auto& comp : c->gameObject()->components()) emit(comp.get(), roleOf(comp.get()), f, c->sortOrder);
    visitChildren(c->gameObject(), f, c->sortOrder);
  }
}

uint8_t UiModule::roleOf(Component* c) const {
  const ComponentKind* k = c->kind();
  for (const KindRole& r : roles_) {
    if (r.kind == k) return r.role;
  }
  uint8_t role = kNone;
  if (dynamic_cast<UiRect*>(c)) role = kRect;
  else if (dynamic_cast<Canvas*>(c)) role = kCanvas;
  else if (dynamic_cast<Slider*>(c)) role = kSelectable | kSlider;
  else if (dynamic_cast<Selectable*>(c)) role = kSelectable;
  else if (dynamic_cast<Graphic*>(c)) role = kGraphic;
  if (k) roles_.push_back({k, role});  // kinds live as long as the process: the cache never goes stale
  return role;
}

void UiModule::emit(Component* c, uint8_t role, const UiFrame& frame, int sortOrder) {
  if (role & kSelectable) {
    if (role & kSlider) static_cast<Slider*>(c)->updateVisuals();  // before its children's frames
    static_cast<Selectable*>(c)->applyTint();
  } else if (role & kGraphic) {
    auto* g = static_cast<Graphic*>(c);
    if (!g->isActiveAndEnabled()) return;
    UiDrawItem& d = draw_.emplace_back();
    d.graphic = g;
    d.frame = frame;
    d.sortOrder = sortOrder;
    const auto corners = frame.corners();
    d.boundsMin = d.boundsMax = corners[0];
    for (const vec2& p : corners) {
      d.boundsMin = glm::min(d.boundsMin, p);
      d.boundsMax = glm::max(d.boundsMax, p);
    }
    d.invertible = frame.toScreen.inverse(d.toLocal);
  }
}

void UiModule::visitChildren(GameObject* go, const UiFrame& frame, int sortOrder) {
  constexpr int kMax = 8;
  for (const auto& child : go->children()) {
    GameObject* ch = child.get();
    if (!ch->activeSelf()) continue;
    // One pass over the components: the rect comes first, the rest waits for the frame.
    Component* found[kMax];
    uint8_t roles[kMax];
    int n = 0;
    bool overflow = false, hidden = false;
    const UiRect* rect = nullptr;
    for (const auto& comp : ch->components()) {
      Component* c = comp.get();
      const uint8_t role = roleOf(c);
      if (role == kNone) continue;
      if (role & kRect) {
        if (!rect) rect = static_cast<UiRect*>(c);
      } else if (role & kCanvas) {
        hidden = hidden || !c->enabled();
      } else if (n < kMax) {
        found[n] = c;
        roles[n++] = role;
      } else {
        overflow = true;
      }
    }
    if (hidden) continue;
    const UiFrame f = childFrame(frame, anchoringOf(rect), ch->transform());
    if (!overflow) {
      for (int i = 0; i < n; ++i) emit(found[i], roles[i], f, sortOrder);
    } else {
      for (const auto& comp : ch->components()) emit(comp.get(), roleOf(comp.get()), f, sortOrder);
    }
    visitChildren(ch, f, sortOrder);
  }
}

bool UiModule::isDrawn(const GameObject* go) const {
  return std::any_of(draw_.begin(), draw_.end(), [go](const UiDrawItem& d) {
    const Graphic* g = d.graphic.get();
    return g && g->gameObject() == go;
  });
}

bool UiModule::frameOf(const GameObject* go, UiFrame& out) const {
  chain_.clear();
  std::size_t rootAt = 0;
  const Canvas* root = nullptr;
  for (const GameObject* o = go; o; o = o->parent()) {
    chain_.push_back(o);
    if (const Canvas* c = o->getComponent<Canvas>()) {
      root = c;
      rootAt = chain_.size() - 1;
    }
  }
  if (!root) return false;
  UiFrame f = canvasFrame(screen_, root->scaleFor(screen_));
  for (std::size_t i = rootAt; i-- > 0;) {
    const GameObject* o = chain_[i];
    f = childFrame(f, anchoringOf(o->getComponent<UiRect>()), o->transform());
  }
  out = f;
  return true;
}

// ---- pointer --------------------------------------------------------------------------------

bool UiDrawItem::contains(vec2 p) const {
  if (p.x < boundsMin.x || p.y < boundsMin.y || p.x > boundsMax.x || p.y > boundsMax.y || !invertible) return false;
  const vec2 l = toLocal.apply(p);
  const vec2 lo = glm::min(frame.min, frame.max), hi = glm::max(frame.min, frame.max);
  return l.x >= lo.x && l.x <= hi.x && l.y >= lo.y && l.y <= hi.y;
}

UiHit UiModule::hitTest(vec2 screen) const {
  UiHit hit;
  for (std::size_t i = draw_.size(); i-- > 0;) {
    if (!draw_[i].contains(screen)) continue;
    Graphic* g = draw_[i].graphic.get();
    if (!g || !g->raycastTarget) continue;
    hit.graphic = g;
    for (const GameObject* o = g->gameObject(); o && !hit.handler; o = o->parent()) {
      for (const auto& c : o->components()) {
        if (!(roleOf(c.get()) & kSelectable) || !c->isActiveAndEnabled()) continue;
        hit.handler = static_cast<Selectable*>(c.get());
        break;
      }
    }
    break;
  }
  return hit;
}

bool UiModule::wouldReceivePointer(const Selectable& s) {
  UiFrame f;
  if (!s.isActiveAndEnabled() || !frameOf(s.gameObject(), f)) return false;
  layout();
  return hitTest(f.toScreen.apply((f.min + f.max) * 0.5f)).handler == &s;
}

bool UiModule::worldPointerDown() const { return engine_.input().pointerDown() && !pointerCaptured(); }
bool UiModule::worldPointerUp() const { return engine_.input().pointerUp() && !pointerCaptured(); }
bool UiModule::worldPointerHeld() const { return engine_.input().pointerHeld() && !pointerCaptured(); }

const UiModule::Contact* UiModule::findContact(int64_t touch) const {
  for (const Contact& c : touches_) {
    if (c.touch == touch) return &c;
  }
  return nullptr;
}

const UiModule::Contact* UiModule::pointerContact() const {
  const Touch* t = engine_.input().pointerTouch();
  return t ? findContact(t->id) : &mouse_;
}

bool UiModule::pointerOverUi() const {
  const Contact* c = pointerContact();
  return c && c->over;
}

bool UiModule::pointerCaptured() const {
  const Contact* c = pointerContact();
  return c && c->captured;
}

bool UiModule::touchCaptured(int64_t touchId) const {
  const Contact* c = findContact(touchId);
  return c && c->captured;
}

void UiModule::releaseContact(Contact& c) {
  Selectable* s = c.pressed.get();
  c.pressed = nullptr;
  c.active = false;
  if (s) s->onPointerUp({c.at});
}

void UiModule::releaseAll() {
  releaseContact(mouse_);
  mouse_.over = mouse_.captured = false;
  for (Contact& c : touches_) releaseContact(c);
  touches_.clear();
}

void UiModule::routeContact(Contact& c, bool down, bool held, bool up, vec2 at) {
  // A capture lasts through the frame of its release, then ends.
  if (!c.active) c.captured = false;
  c.at = at;
  const PointerEvent e{at};
  const UiHit hit = hitTest(at);
  c.over = hit.graphic != nullptr;

  if (down) {
    releaseContact(c);
    c.active = c.captured = c.over;
    // An element another finger (or the mouse) holds stays with it; this press is only captured.
    Selectable* h = hit.handler;
    if (h && h->interactable && !h->pressed()) {
      c.pressed = h;
      h->onPointerDown(e);
    }
  }
  Selectable* s = c.pressed.get();
  if (s && !s->isActiveAndEnabled()) {
    c.pressed = nullptr;
    s = nullptr;
  }
  if (s && held && !down) s->onDrag(e);
  if (up) {
    c.pressed = nullptr;
    c.active = false;
    if (s) {
      s->onPointerUp(e);
      // A click is a release over the element that took the press.
      if (hit.handler == s && s->interactable) {
        ++clicks_;
        lastClicked_ = s->gameObject();
        s->onPointerClick(e);
      }
    }
  }
}

void UiModule::route() {
  const Input& in = engine_.input();
  if (!currentEventSystem()) {
    releaseAll();
    return;
  }
  // The mouse's contact follows the pointer only while no finger is the pointer; Input keeps
  // the two apart, so a finger's press is never routed twice.
  if (!in.pointerTouch()) {
    routeContact(mouse_, in.pointerDown(), in.pointerHeld(), in.pointerUp(), in.pointerPosition());
  } else if (!mouse_.active) {
    mouse_.over = mouse_.captured = false;
  }
  // A finger's contact lasts through the frame it lifts; Input drops the touch the frame after.
  // Both lists keep the order the fingers touched in, so one walk over each matches them.
  const std::vector<Touch>& fingers = in.touches();
  std::size_t kept = 0, j = 0;
  for (std::size_t i = 0; i < touches_.size(); ++i) {
    std::size_t k = j;
    while (k < fingers.size() && fingers[k].id != touches_[i].touch) ++k;
    if (k == fingers.size()) {
      releaseContact(touches_[i]);
      continue;
    }
    j = k + 1;
    if (kept != i) touches_[kept] = std::move(touches_[i]);
    ++kept;
  }
  touches_.resize(kept);
  for (std::size_t i = 0; i < fingers.size(); ++i) {
    const Touch& t = fingers[i];
    if (i == touches_.size() || touches_[i].touch != t.id) touches_.emplace(touches_.begin() + std::ptrdiff_t(i))->touch = t.id;
    routeContact(touches_[i], t.down, t.held, t.up, t.position);
  }
}

// ---- frame hooks ----------------------------------------------------------------------------

void UiModule::beginFrame() {
  Input& input = engine_.input();
  const bool fed = !injected_.empty();
  for (const Injected& p : injected_) {
    if (p.touch) {
      input.setTouch(*p.touch, p.down, p.position);
    } else {
      input.setPointer(p.down, p.position);
    }
  }
  injected_.clear();
  // An idle pointer over an unchanged spot needs no fresh layout; most frames are like that.
  const bool idle = !fed && !input.pointerDown() && !input.pointerUp() && !input.pointerHeld() && !mouse_.active &&
                    input.touches().empty() && touches_.empty() && input.pointerPosition() == lastRouted_;
  if (idle) {
    mouse_.captured = false;
    return;
  }
  lastRouted_ = input.pointerPosition();
  layout();
  route();
}

void UiModule::ui() {
  faceCameras();
  layout();
}

void UiModule::sceneUnloading() {
  mouse_ = {};
  touches_.clear();
  lastRouted_ = vec2(-1e30f);
  draw_.clear();
  taggedCamera_ = nullptr;
  nextCameraSearch_ = 0;
  worldPrepared_ = 0;  // the next scene's renderers are counted as they are made
}

GameObject* UiModule::camera() {
  if (GameObject* c = camera_.get()) return c;
  GameObject* tagged = taggedCamera_.get();
  if (tagged && tagged->activeInHierarchy()) return tagged;
  // Searching walks the scene, so a scene without a camera is searched only now and then.
  if (Time::frameCount() < nextCameraSearch_) return nullptr;
  nextCameraSearch_ = Time::frameCount() + kCameraSearchEvery;
  taggedCamera_ = engine_.scene().findWithTag("MainCamera");
  return taggedCamera_.get();
}

void UiModule::faceCameras() {
  // The camera is looked up at the first renderer that needs it, so a scene with none facing
  // it never searches for one.
  for (; facingScanned_ < world_.size(); ++facingScanned_) {
    WorldRenderer* w = world_[facingScanned_].get();
    if (w && w->faceCamera) listFacing(w);
  }
  GameObject* cam = nullptr;
  bool noCamera = false;
  vec3 eye(0);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < facing_.size(); ++i) {
    WorldRenderer* w = facing_[i].get();
    if (!w) continue;
    if (!w->faceCamera || !w->isActiveAndEnabled()) {
      w->facingListed_ = false;  // listed again as it comes live facing
      continue;
    }
    facing_[kept++] = facing_[i];
    if (noCamera) continue;
    if (!cam) {
      cam = camera();
      if (!cam) {
        noCamera = true;
        continue;
      }
      eye = cam->transform().position();
    }
    quat q;
    if (facingRotation(w->transform().position(), eye, w->keepUpright, q)) w->transform().setRotation(q);
  }
  facing_.resize(kept);
}

}  // namespace eng
