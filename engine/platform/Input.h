#pragma once
// The frame's input state: named axes fed by several sources, named buttons, the touches on
// the screen and the primary pointer. Devices and scripts write through the setters; the game
// only reads.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace eng {

class InputRecorder;

// One finger on the screen. Its id is the device's for as long as the finger stays down; a
// lifted touch is still listed (held false, up true) until the next frame begins.
struct Touch {
  int64_t id = 0;
  glm::vec2 position{0.0f};  // screen pixels, top-left origin, like the pointer
  bool held = false;
  bool down = false;   // touched during this frame
  bool moved = false;  // its position changed during this frame
  bool up = false;     // lifted during this frame
  bool operator==(const Touch&) const = default;
};

// The kind of device the player last pressed or moved, so on-screen controls can show the keys
// or pad buttons that press them (and nothing while playing by touch).
enum class InputDevice { none, keyboard, mouse, gamepad, touch };
const char* deviceName(InputDevice d);  // "none", "keyboard", ... as scripts write it

// How a source's values reach the game: keys, on-screen sticks and scripts exactly as given;
// a hardware stick with its drift dead zone removed.
enum class AxisFeed { Exact, Stick };

class Input {
 public:
  // Hardware sticks rest a little off centre; this hides that drift. Only `AxisFeed::Stick`
  // sources pass through it: keys, on-screen sticks and scripts reach the game unchanged.
  static constexpr float kDefaultDeadZone = 0.15f;
  static constexpr float kMaxDeadZone = 0.9f;

  Input();
  ~Input();
  Input(Input&&) noexcept;
  Input& operator=(Input&&) noexcept;

  // Called once at the start of each frame, before any input of that frame; clears edges.
  // The frame number stamps recorded events; the time is taken for symmetry with scripts.
  void beginFrame(int frame, double time);

  // Each source keeps its last value; the axis reads the one with the largest magnitude
  // (on a tie, the source that reported first).
  void setAxis(std::string_view axis, std::string_view source, float raw, AxisFeed feed = AxisFeed::Exact);
  // In [-1, 1]: the largest-magnitude source after each stick source's dead zone is removed
  // (and the rest rescaled to stay continuous).
  float axis(std::string_view axis) const;
  // The largest-magnitude source value clamped to [-1, 1], no dead zone.
  float axisRaw(std::string_view axis) const;
  void setDeadZone(float deadZone);  // clamped to [0, kMaxDeadZone]
  float deadZone() const { return deadZone_; }

  // Set by the devices on each press or push (not by scripts or a drifting stick).
  void noteDevice(InputDevice d);
  InputDevice lastDevice() const { return lastDevice_; }
  // What to print for a button on one device ("J", "Space", "X"): the desktop bindings publish
  // them, and each axis direction's as "NAME-" and "NAME+" ("Horizontal-": "A", "Left stick");
  // empty when none is known.
  void setButtonHint(std::string_view button, InputDevice device, std::string hint);
  const std::string& buttonHint(std::string_view button, InputDevice device) const;

  void setButton(std::string_view name, bool down);
  bool button(std::string_view name) const;
  bool buttonDown(std::string_view name) const;  // went down this frame
  bool buttonUp(std::string_view name) const;    // went up this frame

  // The pointer is the mouse (or a scripted pointer) or the primary touch. These two setters
  // are the mouse's: they are ignored while a touch is the pointer (and in the frame it lifts).
  void setPointer(bool down, glm::vec2 position);
  void movePointer(glm::vec2 position);
  bool pointerHeld() const { return pointer_.held; }
  bool pointerDown() const { return pointer_.down; }
  bool pointerUp() const { return pointer_.up; }
  glm::vec2 pointerPosition() const { return pointerPosition_; }

  // A finger touches (down) or lifts; touching with a finger already down moves it. The first
  // finger down while the pointer is free becomes the pointer until it lifts; a finger that
  // is already down never takes it over later.
  // A screen reports a few dozen fingers at most; more are a faulty device or script, and
  // are ignored (logged once) so that each frame's work stays bounded.
  static constexpr std::size_t kMaxTouches = 40;
  void setTouch(int64_t id, bool down, glm::vec2 position);
  void moveTouch(int64_t id, glm::vec2 position);  // unknown or lifted ids are ignored
  // Fingers down, and those lifted this frame, in the order they touched.
  const std::vector<Touch>& touches() const { return touches_; }
  const Touch* findTouch(int64_t id) const;
  // The touch that is the pointer this frame (also in the frame it lifts); null when the
  // pointer is the mouse's.
  const Touch* pointerTouch() const { return pointerTouch_ ? findTouch(*pointerTouch_) : nullptr; }

  // From now on every state change is appended to a fresh recording, stamped with the frame.
  // Start before the first frame's input so a replay starts from the same state.
  void startRecording();
  const InputRecorder* recorder() const { return recorder_.get(); }
  // Hands over what was recorded (null when nothing was) and stops.
  std::unique_ptr<InputRecorder> stopRecording();

 private:
  struct Edges {
    bool held = false;
    bool down = false;  // pressed during this frame
    bool up = false;    // released during this frame
    bool set(bool pressed);  // true when the state changed
  };
  struct Source {
    std::string name;
    float value = 0.0f;
    AxisFeed feed = AxisFeed::Exact;
  };
  struct Axis {
    std::vector<Source> sources;
    float raw = 0.0f;  // cached largest-magnitude source, clamped
  };
  float fed(const Source& s) const;  // what one source gives the game
  float value(const Axis& a) const;

  const Axis* findAxis(std::string_view name) const;
  const Edges* findButton(std::string_view name) const;
  Touch* touch(int64_t id);
  void recordPointer(int phase);
  void recordTouch(const Touch& t, int phase);

  std::map<std::string, Axis, std::less<>> axes_;
  std::map<std::string, Edges, std::less<>> buttons_;
  Edges pointer_;
  glm::vec2 pointerPosition_{0.0f};
  std::vector<Touch> touches_;
  std::optional<int64_t> pointerTouch_;  // the touch that is the pointer, until the frame after it lifts
  float deadZone_ = kDefaultDeadZone;
  InputDevice lastDevice_ = InputDevice::none;
  std::map<std::pair<std::string, InputDevice>, std::string, std::less<>> hints_;
  bool warnedTouches_ = false;
  int frame_ = 0;  // stamps recorded events
  std::unique_ptr<InputRecorder> recorder_;
};

}  // namespace eng
