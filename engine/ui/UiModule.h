#pragma once
// The UI module: screen-space canvases laid out each frame, the mouse and every finger routed
// to the topmost element, world-space text and sprites turned to the camera, sprite assets.
//
// Frame timing: in beginFrame (after input, before any component's frame callbacks) the
// layout is brought up to date and the pointers are routed, so a click's listeners run before
// update() and game code can ask pointerCaptured() to leave a UI press alone (a pointer that
// neither moved nor pressed skips this and keeps what it was over). In ui() (after
// lateUpdate) facing renderers turn to the camera and the draw list is rebuilt for the
// renderer. Pointers are in screen pixels, origin top-left, +Y down.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Module.h"
#include "engine/core/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiMath.h"
#include "engine/ui/WorldRenderer.h"

namespace eng {

class Engine;

// One graphic to draw, in draw order (later on top).
struct UiDrawItem {
  Ref<Graphic> graphic;
  UiFrame frame;
  int sortOrder = 0;  // of its root canvas
  // For hit tests: screen bounds, and screen-to-local (when the frame is not squashed flat).
  vec2 boundsMin{0, 0}, boundsMax{0, 0};
  Affine2 toLocal;
  bool invertible = false;

  bool contains(vec2 screen) const;
};

struct UiHit {
  Graphic* graphic = nullptr;      // topmost graphic that takes the pointer
  Selectable* handler = nullptr;   // first live button or slider at or above it
};

class UiModule : public Module {
 public:
  static constexpr float kDefaultWidth = 1280, kDefaultHeight = 720;

  explicit UiModule(Engine& engine);
  ~UiModule() override;
  // The live engine's module; null when no engine runs.
  static UiModule* current();

  void beginFrame() override;
  void ui() override;
  void sceneUnloading() override;

  // The screen (window) size in pixels; headless runs keep 1280 x 720.
  vec2 screenSize() const { return screen_; }
  void setScreenSize(vec2 pixels);

  // The scene's event system; null when it has none (then the UI ignores the pointer).
  EventSystem* currentEventSystem() const;
  // The pointer (the mouse, or the finger Input makes the pointer) is over a graphic that
  // takes it (this frame).
  bool pointerOverUi() const;
  // A press that began on the UI is running, or ended this frame: the world should ignore it.
  bool pointerCaptured() const;
  // The same for any finger, by its touch id.
  bool touchCaptured(int64_t touchId) const;
  // The pointer as the world should see it: nothing while the UI holds it.
  bool worldPointerDown() const;
  bool worldPointerUp() const;
  bool worldPointerHeld() const;
  // Clicks delivered so far and the object of the last button or slider that got one.
  uint64_t clickCount() const { return clicks_; }
  GameObject* lastClicked() const { return lastClicked_.get(); }

  // Rebuilds the draw list now (the module does it twice a frame by itself).
  void layout();
  const std::vector<UiDrawItem>& drawList() const { return draw_; }
  bool isDrawn(const GameObject* go) const;
  UiHit hitTest(vec2 screen) const;
  // Whether a tap at the centre of `s`'s rect would reach `s` now: it is the handler the
  // pointer routing finds there (`s` or a graphic under it is the topmost target). Lays out
  // first, so a panel shown or hidden earlier in this frame counts. Leaves `interactable` and
  // the event system to the caller.
  bool wouldReceivePointer(const Selectable& s);
  // The frame of any object under a canvas, computed now from the canvas down; false when
  // it is under none.
  bool frameOf(const GameObject* go, UiFrame& out) const;
  // Key shortcuts: the first to take an input button's press in a frame has it; later ones
  // that frame get false, so one press presses one on-screen button.
  bool takeShortcut(const std::string& button, int64_t frame) {
    if (shortcutFrame_ == frame && shortcutButton_ == button) return false;
    shortcutButton_ = button;
    shortcutFrame_ = frame;
    return true;
  }

  // The camera facing renderers turn to; without one, the first active object tagged
  // "MainCamera".
  void setCamera(GameObject* camera) { camera_ = camera; }
  GameObject* camera();
  // The registered world-space renderers in the order they came live; may hold empty entries
  // (of renderers gone since), which readers skip.
  const std::vector<Ref<WorldRenderer>>& worldRenderers() const { return world_; }

  // Feeds the pointer at the start of the next frame, before the UI reads it (tests, tools).
  void injectPointer(bool down, vec2 position) { injected_.push_back({down, position, std::nullopt}); }
  // Likewise a finger: down touches or moves it, up lifts it.
  void injectTouch(int64_t touchId, bool down, vec2 position) { injected_.push_back({down, position, touchId}); }

  SpriteLibrary& sprites() { return sprites_; }

  // ---- from the components ----
  void addCanvas(Canvas* c);
  void removeCanvas(Canvas* c);
  void addEventSystem(EventSystem* e);
  void removeEventSystem(EventSystem* e);
  // One more renderer that may register: the list gets room for it (and for the empty
  // entries it may leave) now, so that registering in the middle of play allocates nothing.
  void prepareWorldRenderer();
  void addWorldRenderer(WorldRenderer* r);
  void removeWorldRenderer(WorldRenderer* r);
  void listFacing(WorldRenderer* r);  // faceCameras turns it from the next ui hook on

 private:
  std::string shortcutButton_;
  int64_t shortcutFrame_ = -1;
  struct Injected {
    bool down;
    vec2 position;
    std::optional<int64_t> touch;
  };
  // The mouse or one finger, as the UI follows it.
  struct Contact {
    int64_t touch = 0;
    Ref<Selectable> pressed;  // only this contact presses it, until it lets go
    vec2 at{0, 0};            // where it was last routed
    bool active = false;      // a press that began over the UI is held
    bool captured = false;    // a UI press is running or ended this frame
    bool over = false;
  };
  // What a component is to the layout, found once per kind instead of casting per object.
  enum Role : uint8_t { kNone = 0, kRect = 1, kCanvas = 2, kGraphic = 4, kSelectable = 8, kSlider = 16 };
  struct KindRole {
    const ComponentKind* kind;
    uint8_t role;
  };
  uint8_t roleOf(Component* c) const;
  void visitChildren(GameObject* go, const UiFrame& frame, int sortOrder);
  void emit(Component* c, uint8_t role, const UiFrame& frame, int sortOrder);
  void route();
  void routeContact(Contact& c, bool down, bool held, bool up, vec2 at);
  void releaseContact(Contact& c);
  void releaseAll();
  const Contact* findContact(int64_t touch) const;
  const Contact* pointerContact() const;
  void faceCameras();

  Engine& engine_;
  vec2 screen_{kDefaultWidth, kDefaultHeight};
  SpriteLibrary sprites_;
  mutable std::vector<KindRole> roles_;
  std::vector<Ref<Canvas>> canvases_;  // in the order they came live
  std::vector<Canvas*> roots_;         // scratch: root canvases in draw order
  std::vector<Ref<EventSystem>> eventSystems_;
  std::vector<Ref<WorldRenderer>> world_;
  std::size_t worldHoles_ = 0;  // empty entries in world_
  // The renderers that faced the camera when last looked at: faceCameras walks these, not
  // every world renderer (a crowd's thousands of bars do not face it). world_ from
  // facingScanned_ on came live since the last look.
  std::vector<Ref<WorldRenderer>> facing_;
  std::size_t facingScanned_ = 0;
  std::size_t worldPrepared_ = 0;  // renderers made in the scene so far
  std::vector<UiDrawItem> draw_;
  mutable std::vector<const GameObject*> chain_;  // scratch for frameOf
  std::vector<Injected> injected_;

  vec2 lastRouted_{-1e30f, -1e30f};  // pointer position of the last routing
  Contact mouse_;                    // the pointer while no finger is it
  std::vector<Contact> touches_;     // fingers, in the order they touched
  uint64_t clicks_ = 0;
  Ref<GameObject> lastClicked_;

  Ref<GameObject> camera_;
  Ref<GameObject> taggedCamera_;
  int64_t nextCameraSearch_ = 0;
};

}  // namespace eng
