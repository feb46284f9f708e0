/*
 * Turns SDL events into the named buttons, axes, pointer and touches that Input holds. Bindings
 * are first resolved into lookup tables from physical control to action; each event then goes
 * through a dispatcher that updates the set of held controls and passes on only real changes.
 * Wheel and mouse motion add up within a frame, so the frame's reset has to run before its events
 * are handled. Losing focus, rebinding and unplugging a pad all release through the same press
 * path, so the per-action counts stay balanced. Positions arrive in window points and leave in
 * pixels.
 */
#include "engine/desktop/InputMapper.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/platform/Input.h"

namespace eng {
namespace {

constexpr const char* kWheelAxis = "Mouse ScrollWheel";
constexpr const char* kMouseXAxis = "Mouse X";
constexpr const char* kMouseYAxis = "Mouse Y";
// Source names for setAxis: keys and mouse write an axis under their own name, beside the one
// padSource makes for each controller.
constexpr const char* kKeyboard = "keyboard";
constexpr const char* kMouse = "mouse";

}  // namespace

SdlControllerPort::~SdlControllerPort() {
  for (auto& [id, c] : open_) SDL_GameControllerClose(c);
}

// Takes SDL's device index, which can shift as pads come and go, and returns the instance id that
// later events carry. On failure it returns -1 with the reason in why.
int SdlControllerPort::open(int deviceIndex, std::string& why) {
  if (!SDL_IsGameController(deviceIndex)) {
    why = "not a known game controller (no mapping)";
    return -1;
  }
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) {
    why = SDL_GetError();
    return -1;
  }
  const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  // SDL counts opens per device; keep one.
  if (!open_.emplace(id, c).second) SDL_GameControllerClose(c);
  return id;
}

void SdlControllerPort::close(int instanceId) {
  auto it = open_.find(instanceId);
  if (it == open_.end()) return;
  SDL_GameControllerClose(it->second);
  open_.erase(it);
}

// A null port means real SDL controllers; a caller can pass its own ControllerPort instead. Button
// hints are published during construction, through resolve.
InputMapper::InputMapper(Input& input, Bindings bindings, std::unique_ptr<ControllerPort> port)
    : input_(input),
      bindings_(std::move(bindings)),
      port_(port ? std::move(port) : std::make_unique<SdlControllerPort>()) {
  resolve();
}

InputMapper::~InputMapper() = default;

// Instance 3 gives "gamepad#3". With one source per pad, unplugging a pad can zero its own axis
// values and no other's.
std::string InputMapper::padSource(int instance) { return "gamepad#" + std::to_string(instance); }

namespace {
// How a bound key or pad control reads on a small label.
std::string keyHint(std::string name) {
  // "Left Shift" becomes "Shift", but the arrow key "Left" stays whole, because the prefix
  // includes the space.
  for (const char* side : {"Left ", "Right "}) {
    if (name.rfind(side, 0) == 0 && name.size() > std::strlen(side)) name = name.substr(std::strlen(side));
  }
  return name;
}
std::string padHint(const std::string& name) {
  static const std::map<std::string, std::string, std::less<>> kGlyphs = {
      {"a", "A"}, {"b", "B"}, {"x", "X"}, {"y", "Y"}, {"leftshoulder", "LB"}, {"rightshoulder", "RB"},
      {"start", "Start"}, {"back", "Back"}, {"leftstick", "L3"}, {"rightstick", "R3"}, {"lefttrigger", "LT"},
      {"righttrigger", "RT"}, {"dpup", "Up"}, {"dpdown", "Down"}, {"dpleft", "Left"}, {"dpright", "Right"}};
  auto it = kGlyphs.find(name);
  // A control without an entry is shown under its binding name.
  return it == kGlyphs.end() ? name : it->second;
}
std::string mouseHint(const std::string& name) {
  std::string out = name.empty() ? name : name.substr(0, 1);
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  // "left" becomes "Left mouse". The min keeps substr in range for an empty name, where starting
  // at 1 would throw.
  return out + name.substr(std::min<std::size_t>(1, name.size())) + " mouse";
}
std::string padAxisHint(const std::string& axis) {
  if (axis == "leftx" || axis == "lefty") return "Left stick";
  if (axis == "rightx" || axis == "righty") return "Right stick";
  if (axis == "lefttrigger") return "LT";
  if (axis == "righttrigger") return "RT";
  return axis;
}
}  // namespace

// Only the first key, mouse button or pad button of a binding is shown, and a device with no
// binding gets an empty hint. It needs no mapper, so a screenshot run can call it directly.
void publishButtonHints(Input& input, const Bindings& bindings) {
  for (const auto& [name, b] : bindings.buttons) {
    // A button held on the mouse alone (the camera's orbit) reads as that mouse button.
    std::string keys = !b.keys.empty() ? keyHint(b.keys.front()) : !b.mouse.empty() ? mouseHint(b.mouse.front()) : std::string();
    input.setButtonHint(name, InputDevice::keyboard, std::move(keys));
    input.setButtonHint(name, InputDevice::gamepad, b.gamepad.empty() ? std::string() : padHint(b.gamepad.front()));
  }
  for (const auto& [name, a] : bindings.axes) {
    const std::string pad = a.gamepadAxis.empty() ? std::string() : padAxisHint(a.gamepadAxis);
    // Each axis has two hints, its name with "-" and with "+". The pad label is the same for both,
    // since one stick covers both directions.
    input.setButtonHint(name + "-", InputDevice::keyboard, a.negative.empty() ? std::string() : keyHint(a.negative.front()));
    input.setButtonHint(name + "+", InputDevice::keyboard, a.positive.empty() ? std::string() : keyHint(a.positive.front()));
    input.setButtonHint(name + "-", InputDevice::gamepad, pad);
    input.setButtonHint(name + "+", InputDevice::gamepad, pad);
  }
}

// Rebuilds the lookup tables from bindings_. It leaves the held controls and their counts alone,
// so anything held must be released before the bindings change. A name that SDL or the mouse table
// doesn't know is logged and skipped; the rest of that binding still works.
void InputMapper::resolve() {
  publishButtonHints(input_, bindings_);
  actionsOf_.clear();
  keyAxes_.clear();
  padAxes_.clear();
  auto unknown = [](const std::string& what, const std::string& name, const std::string& owner) {
    log::warn("input: unknown " + what + " \"" + name + "\" bound to \"" + owner + "\"; ignored");
  };
  auto scancodes = [&](const std::vector<std::string>& names, const std::string& owner) {
    std::vector<SDL_Scancode> out;
    for (const auto& n : names) {
      const SDL_Scancode sc = SDL_GetScancodeFromName(n.c_str());
      if (sc == SDL_SCANCODE_UNKNOWN) {
        unknown("key", n, owner);
      } else {
        out.push_back(sc);
      }
    }
    return out;
  };
  for (const auto& [action, b] : bindings_.buttons) {
    // Table entries use instance 0, so a binding matches any controller. An action that lists the
    // same control twice is stored twice, and press counts it up twice and down twice, so it still
    // balances.
    for (SDL_Scancode sc : scancodes(b.keys, action)) actionsOf_[{Device::Key, sc, 0}].push_back(action);
    for (const auto& n : b.mouse) {
      // 0 stands for an unknown name; SDL numbers mouse buttons from 1.
      if (const int m = mouseButtonFromName(n)) {
        actionsOf_[{Device::Mouse, m, 0}].push_back(action);
      } else {
        unknown("mouse button", n, action);
      }
    }
    for (const auto& n : b.gamepad) {
      const auto g = SDL_GameControllerGetButtonFromString(n.c_str());
      if (g == SDL_CONTROLLER_BUTTON_INVALID) {
        unknown("gamepad button", n, action);
      } else {
        actionsOf_[{Device::Pad, g, 0}].push_back(action);
      }
    }
  }
  for (const auto& [axis, a] : bindings_.axes) {
    AxisKeys k{axis, scancodes(a.negative, axis), scancodes(a.positive, axis)};
    // An axis with no usable key gets no entry, so refreshKeyAxes never writes to it.
    if (!k.negative.empty() || !k.positive.empty()) keyAxes_.push_back(std::move(k));
    if (a.gamepadAxis.empty()) continue;
    const auto g = SDL_GameControllerGetAxisFromString(a.gamepadAxis.c_str());
    if (g == SDL_CONTROLLER_AXIS_INVALID) {
      unknown("gamepad axis", a.gamepadAxis, axis);
    } else {
      padAxes_.push_back({axis, g, a.invert});
    }
  }
}

void InputMapper::setBindings(Bindings bindings) {
  // Must come before the swap: the old tables are what lead from a held control to the action it
  // pressed. With the new ones, an action that lost its key would stay down. A key still held
  // physically has to be pressed again to count.
  releaseAll();
  bindings_ = std::move(bindings);
  resolve();
}

void InputMapper::setWindowSize(int width, int height) {
  // A zero or negative size is ignored and the last good one kept, as touch positions are
  // multiplied by it.
  if (width > 0 && height > 0) window_ = {float(width), float(height)};
}

void InputMapper::setPointScale(float scale) {
  // Pixels per point: 1600 pixels across 800 points is 2. NaN fails the first test and infinity
  // the second.
  if (scale > 0.0f && std::isfinite(scale)) pointScale_ = scale;
}

void InputMapper::beginFrame() {
  // Motion has no event for stopping, so the axes are put back to zero here, and only if the last
  // frame moved them.
  if (deltaSet_) {
    mouseDelta_ = glm::vec2(0.0f);
    deltaSet_ = false;
    input_.setAxis(kMouseXAxis, kMouse, 0.0f);
    input_.setAxis(kMouseYAxis, kMouse, 0.0f);
  }
  if (!wheelSet_) return;
  wheel_ = 0.0f;
  wheelSet_ = false;
  input_.setAxis(kWheelAxis, kMouse, 0.0f);
}

void InputMapper::press(const Control& c, bool down) {
  // The set drops repeats: a second down, or an up for a control already released, changes nothing
  // and leaves the counts right.
  const bool changed = down ? held_.insert(c).second : held_.erase(c) > 0;
  if (!changed) return;
  auto it = actionsOf_.find({c.device, c.code, 0});
  if (it != actionsOf_.end()) {
    for (const auto& action : it->second) {
      // With a key and a pad button on one action, the first press takes n from 0 to 1 and sets
      // the button, the second makes it 2 silently. Releasing one gives 1, and only the last
      // release, to 0, clears the button.
      int& n = holders_[action];
      // Any control holding the action keeps it held: the button reads the union of devices.
      if (down && n++ == 0) input_.setButton(action, true);
      if (!down && n > 0 && --n == 0) input_.setButton(action, false);
    }
  }
  // Comes after held_ is updated, because the axes are worked out from it.
  if (c.device == Device::Key) refreshKeyAxes();
}

void InputMapper::refreshKeyAxes() {
  auto any = [&](const std::vector<SDL_Scancode>& keys) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](SDL_Scancode sc) { return held_.count({Device::Key, sc, 0}) > 0; });
  };
  // Worked out afresh from held_ rather than adjusted, so two keys for the same direction still
  // give 1, and releasing one of them keeps it at 1.
  for (const auto& k : keyAxes_) {
    // Both directions held cancel; letting one go leaves the other.
    const float v = (any(k.positive) ? 1.0f : 0.0f) - (any(k.negative) ? 1.0f : 0.0f);
    input_.setAxis(k.axis, kKeyboard, v);
  }
}

void InputMapper::releaseAll() {
  // A copy, because press erases from held_ while the loop runs.
  const std::set<Control> held = held_;
  for (const auto& c : held) press(c, false);
  // Stick positions are not in held_, so they are zeroed separately for each connected pad. The
  // pads stay open, and the next axis event sets the value again.
  for (int id : controllers_) {
    for (const auto& p : padAxes_) input_.setAxis(p.axis, padSource(id), 0.0f, AxisFeed::Stick);
  }
  if (wheelSet_ || deltaSet_) beginFrame();
  if (mouseHeld_) input_.setPointer(false, input_.pointerPosition());
  mouseHeld_ = false;
  for (SDL_FingerID id : fingers_) {
    // The finger is lifted where Input last had it; one that Input no longer knows is skipped.
    if (const Touch* t = input_.findTouch(id)) input_.setTouch(id, false, t->position);
  }
  fingers_.clear();
}

void InputMapper::openController(int deviceIndex) {
  std::string why;
  const int id = port_->open(deviceIndex, why);
  if (id < 0) {
    log::warn("input: controller at index " + std::to_string(deviceIndex) + " not opened: " + why);
    return;
  }
  // The same pad reported twice ends here; the port has already dropped its second open.
  if (std::find(controllers_.begin(), controllers_.end(), id) != controllers_.end()) return;
  controllers_.push_back(id);
  log::info("input: controller " + std::to_string(id) + " connected");
}

void InputMapper::removeController(int instance) {
  auto it = std::find(controllers_.begin(), controllers_.end(), instance);
  if (it == controllers_.end()) return;
  const std::set<Control> held = held_;
  for (const auto& c : held) {
    // Matches the instance too, so the same button held on another pad keeps its action down: the
    // count goes from 2 to 1, not to 0.
    if (c.device == Device::Pad && c.instance == instance) press(c, false);
  }
  for (const auto& p : padAxes_) input_.setAxis(p.axis, padSource(instance), 0.0f, AxisFeed::Stick);
  port_->close(instance);
  controllers_.erase(it);
  log::info("input: controller " + std::to_string(instance) + " disconnected");
}

void InputMapper::touch(const SDL_TouchFingerEvent& f, Uint32 type) {
  // SDL gives finger positions as fractions of the window. At 0.25 across 800 points with a point
  // scale of 2, this is 200 points, then 400 pixels.
  const glm::vec2 at{std::clamp(f.x, 0.0f, 1.0f) * window_.x, std::clamp(f.y, 0.0f, 1.0f) * window_.y};
  const glm::vec2 p = at * pointScale_;
  auto it = std::find(fingers_.begin(), fingers_.end(), f.fingerId);
  if (type == SDL_FINGERDOWN) {
    input_.noteDevice(InputDevice::touch);
    if (it == fingers_.end()) fingers_.push_back(f.fingerId);
    input_.setTouch(f.fingerId, true, p);
  } else if (it == fingers_.end()) {
    return;  // went down before focus came back, or never reported: not ours
  } else if (type == SDL_FINGERMOTION) {
    input_.moveTouch(f.fingerId, p);
  } else {
    fingers_.erase(it);
    input_.setTouch(f.fingerId, false, p);
  }
}

void InputMapper::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.repeat) return;  // held keys are state already; repeats would add edges
      if (e.type == SDL_KEYDOWN) input_.noteDevice(InputDevice::keyboard);
      // Keys are matched by scancode, so a binding follows the key's place on the keyboard, not
      // the letter the layout puts there.
      press({Device::Key, e.key.keysym.scancode, 0}, e.type == SDL_KEYDOWN);
      return;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // the finger events carry touch
      mouse_ = glm::vec2(float(e.motion.x), float(e.motion.y)) * pointScale_;
      input_.movePointer(mouse_);  // Input leaves it alone while a finger is the pointer
      if (e.motion.xrel != 0 || e.motion.yrel != 0) {
        // SDL's y grows downwards, so it is negated to make upward motion positive. A frame can
        // bring several motion events; the running sum is sent each time.
        mouseDelta_ += glm::vec2(float(e.motion.xrel), -float(e.motion.yrel)) * (pointScale_ * kMouseStep);
        deltaSet_ = true;
        input_.setAxis(kMouseXAxis, kMouse, mouseDelta_.x);
        input_.setAxis(kMouseYAxis, kMouse, mouseDelta_.y);
      }
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      mouse_ = glm::vec2(float(e.button.x), float(e.button.y)) * pointScale_;
      // The test also drops the late button-up after releaseAll, which has already lifted the
      // pointer.
      if (e.button.button == SDL_BUTTON_LEFT && down != mouseHeld_) {
        mouseHeld_ = down;
        input_.setPointer(down, mouse_);
      }
      if (down) input_.noteDevice(InputDevice::mouse);
      press({Device::Mouse, e.button.button, 0}, down);
      return;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
      // A flipped wheel reports its values negated, so the sign is turned back. Purely sideways
      // scrolling has y at 0 and is ignored below.
      const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (notches == 0) return;
      wheel_ += float(notches) * kWheelStep;
      wheelSet_ = true;
      input_.setAxis(kWheelAxis, kMouse, wheel_);
      return;
    }
    case SDL_CONTROLLERAXISMOTION: {
      // SDL's range is -32768 to 32767, so the lowest value comes out just past -1 and is clamped.
      const float v = std::clamp(float(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
      if (std::fabs(v) > 0.5f) input_.noteDevice(InputDevice::gamepad);  // a push, not a drift
      // One stick axis may feed several named axes, each with its own inversion. Small values are
      // passed on too; no dead zone is applied here.
      for (const auto& p : padAxes_) {
        if (p.control == e.caxis.axis) input_.setAxis(p.axis, padSource(e.caxis.which), p.invert ? -v : v, AxisFeed::Stick);
      }
      return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (e.type == SDL_CONTROLLERBUTTONDOWN) input_.noteDevice(InputDevice::gamepad);
      press({Device::Pad, e.cbutton.button, int(e.cbutton.which)}, e.type == SDL_CONTROLLERBUTTONDOWN);
      return;
    case SDL_CONTROLLERDEVICEADDED:
      openController(e.cdevice.which);  // a device index here
      return;
    case SDL_CONTROLLERDEVICEREMOVED:
      removeController(e.cdevice.which);  // an instance id here
      return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      touch(e.tfinger, e.type);
      return;
    case SDL_WINDOWEVENT:
      // The new size is in points. The point scale is not updated here, so the caller sets it when
      // the pixel density changes.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) setWindowSize(e.window.data1, e.window.data2);
      // The key-up of a key held while switching away never arrives here.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAll();
      return;
    default:
      return;
  }
}

// Returns the number of mappings added, 0 when the variable is unset or empty, and -1 when the
// file fails to load. Call it before controller events are handled, as opening a pad requires SDL
// to have a mapping for it.
int InputMapper::addMappingsFromEnvironment() {
  const char* file = std::getenv("SDL_GAMECONTROLLERCONFIG_FILE");
  if (!file || !*file) return 0;
  const int n = SDL_GameControllerAddMappingsFromFile(file);
  if (n < 0) {
    log::warn(std::string("input: controller mappings from ") + file + " not loaded: " + SDL_GetError());
    return -1;
  }
  log::info(std::string("input: ") + std::to_string(n) + " controller mappings from " + file);
  return n;
}

}  // namespace eng
