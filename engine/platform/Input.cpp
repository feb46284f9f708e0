/*
 * Turns writes from devices and scripts into the state a frame reads: held flags and positions
 * last across frames, while the down, up and moved edges last until beginFrame clears them. Each
 * input setter compares with the state it replaces and records an event only on a change. An axis
 * takes the strongest of its sources, and one touch at a time may drive the same pointer state as
 * the mouse. beginFrame must run before the frame's writes, since it clears the edges and sets the
 * stamp for recorded events.
 */
#include "engine/platform/Input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/platform/InputScript.h"

namespace eng {
namespace {

InputEvent event(int frame, InputEvent::Kind kind, std::string_view name) {
  InputEvent e;
  e.frame = frame;
  e.kind = kind;
  e.name = name;
  return e;
}

using Phase = InputEvent::PointerPhase;

// A bad reading keeps the last good position, so a NaN never reaches the game or a recording.
bool finitePosition(glm::vec2 p) {
  if (std::isfinite(p.x) && std::isfinite(p.y)) return true;
  log::warn("input: pointer position is not a number; keeping the last one");
  return false;
}


}  // namespace

// Defined here because destroying the unique_ptr needs the complete InputRecorder, which the
// header only declares.
Input::Input() = default;
Input::~Input() = default;
Input::Input(Input&&) noexcept = default;
Input& Input::operator=(Input&&) noexcept = default;

// Edges add up within a frame: a press and release before the next beginFrame leave held false but
// both down and up true, so a quick tap is still seen.
bool Input::Edges::set(bool pressed) {
  if (pressed == held) return false;
  held = pressed;
  (pressed ? down : up) = true;
  return true;
}

void Input::beginFrame(int frame, double /*time*/) {
  frame_ = frame;
  for (auto& [name, b] : buttons_) b.down = b.up = false;
  pointer_.down = pointer_.up = false;
  // Lifted touches have had their frame with up true. They must go before the pointer check below,
  // which frees the pointer once its touch is no longer listed; the other way round, the mouse
  // would be shut out for one more frame.
  std::erase_if(touches_, [](const Touch& t) { return !t.held; });
  for (Touch& t : touches_) t.down = t.moved = t.up = false;
  if (pointerTouch_ && !findTouch(*pointerTouch_)) pointerTouch_.reset();
}

void Input::setAxis(std::string_view axis, std::string_view source, float raw, AxisFeed feed) {
  // A bad reading counts as centred. Kept as it is, an infinity would beat every finite source.
  if (!std::isfinite(raw)) {
    log::warn("input: axis '" + std::string(axis) + "' from '" + std::string(source) +
              "' is not a number; using 0");
    raw = 0.0f;
  }
  auto it = axes_.find(axis);
  if (it == axes_.end()) it = axes_.emplace(std::string(axis), Axis{}).first;
  Axis& a = it->second;
  // Taken before the write so that only a change in the result is recorded: with one exact source
  // at 1, another going from 0.2 to 0.5 records nothing.
  const float before = value(a);
  auto src = std::find_if(a.sources.begin(), a.sources.end(), [&](const Source& s) { return s.name == source; });
  if (src == a.sources.end()) {
    a.sources.push_back(Source{std::string(source), raw, feed});
  } else {
    src->value = raw;
    src->feed = feed;
  }
  float best = 0.0f;
  for (const Source& s : a.sources) {
    if (std::fabs(s.value) > std::fabs(best)) best = s.value;
  }
  a.raw = std::clamp(best, -1.0f, 1.0f);
  // What the game sees is what a replay needs: a script source is exact, so the stick's dead
  // zone is recorded already applied.
  const float after = value(a);
  if (recorder_ && after != before) {
    InputEvent e = event(frame_, InputEvent::Kind::Axis, it->first);
    e.value = after;
    recorder_->add(std::move(e));
  }
}

const Input::Axis* Input::findAxis(std::string_view name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? nullptr : &it->second;
}

float Input::axisRaw(std::string_view name) const {
  const Axis* a = findAxis(name);
  return a ? a->raw : 0.0f;
}

// Exact sources compare unclamped, as the raw value does: 1.7 beats -1 there too.
float Input::fed(const Source& s) const {
  if (s.feed == AxisFeed::Exact) return s.value;
  // Clamped before the rescaling, so a stick reading past 1 still gives exactly 1.
  const float v = std::clamp(s.value, -1.0f, 1.0f);
  const float magnitude = std::fabs(v);
  if (magnitude < deadZone_) return 0.0f;
  // Rescaled so the output climbs from 0 at the dead zone's edge and full tilt stays exactly 1.
  return std::copysign((magnitude - deadZone_) / (1.0f - deadZone_), v);
}

float Input::value(const Axis& a) const {
  float best = 0.0f;
  for (const Source& s : a.sources) {
    const float v = fed(s);
    if (std::fabs(v) > std::fabs(best)) best = v;
  }
  return std::clamp(best, -1.0f, 1.0f);
}

float Input::axis(std::string_view name) const {
  const Axis* a = findAxis(name);
  return a ? value(*a) : 0.0f;
}

const char* deviceName(InputDevice d) {
  static constexpr const char* kNames[] = {"none", "keyboard", "mouse", "gamepad", "touch"};
  // The names must follow the enum's order. A value outside it, even a negative one, which turns
  // into a huge index, gives "none".
  const auto i = std::size_t(d);
  return i < std::size(kNames) ? kNames[i] : "none";
}

// A replay needs the change of device as much as the presses: labels follow it.
void Input::noteDevice(InputDevice d) {
  if (d == lastDevice_) return;
  lastDevice_ = d;
  if (recorder_) recorder_->add(event(frame_, InputEvent::Kind::Device, deviceName(d)));
}

void Input::setButtonHint(std::string_view button, InputDevice device, std::string hint) {
  hints_[{std::string(button), device}] = std::move(hint);
}

const std::string& Input::buttonHint(std::string_view button, InputDevice device) const {
  // A miss returns a reference too, so it needs a string that outlives the call.
  static const std::string kNone;
  auto it = hints_.find(std::pair<std::string, InputDevice>(std::string(button), device));
  return it == hints_.end() ? kNone : it->second;
}

void Input::setDeadZone(float deadZone) {
  // The negated range also catches NaN, which fails both comparisons and takes the default; -0.2
  // becomes 0 and 2 becomes 0.9.
  if (!(deadZone >= 0.0f && deadZone <= kMaxDeadZone)) {
    const float fallback =
        std::isnan(deadZone) ? kDefaultDeadZone : std::clamp(deadZone, 0.0f, kMaxDeadZone);
    log::warn("input: dead zone " + std::to_string(deadZone) + " is outside [0, " +
              std::to_string(kMaxDeadZone) + "]; using " + std::to_string(fallback));
    deadZone = fallback;
  }
  deadZone_ = deadZone;
}

const Input::Edges* Input::findButton(std::string_view name) const {
  auto it = buttons_.find(name);
  return it == buttons_.end() ? nullptr : &it->second;
}

void Input::setButton(std::string_view name, bool down) {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) it = buttons_.emplace(std::string(name), Edges{}).first;
  // set must come first, so that the button changes even when nothing is recording.
  if (!it->second.set(down) || !recorder_) return;
  InputEvent e = event(frame_, InputEvent::Kind::Button, it->first);
  e.down = down;
  recorder_->add(std::move(e));
}

bool Input::button(std::string_view name) const {
  const Edges* b = findButton(name);
  return b && b->held;
}

bool Input::buttonDown(std::string_view name) const {
  const Edges* b = findButton(name);
  return b && b->down;
}

bool Input::buttonUp(std::string_view name) const {
  const Edges* b = findButton(name);
  return b && b->up;
}

// Reads pointerPosition_, so callers store the new position first. The phase travels as an int
// because the header does not know the event types.
void Input::recordPointer(int phase) {
  if (!recorder_) return;
  InputEvent e = event(frame_, InputEvent::Kind::Pointer, {});
  e.phase = static_cast<Phase>(phase);
  e.position = pointerPosition_;
  recorder_->add(std::move(e));
}

void Input::setPointer(bool down, glm::vec2 position) {
  if (pointerTouch_) return;  // a finger holds it
  if (!finitePosition(position)) position = pointerPosition_;
  const bool moved = position != pointerPosition_;
  pointerPosition_ = position;
  const bool changed = pointer_.set(down);
  // A press or release that also moves is one Down or Up event at the new position; Move means the
  // button did not change.
  if (changed || moved) recordPointer(int(!changed ? Phase::Move : down ? Phase::Down : Phase::Up));
}

void Input::movePointer(glm::vec2 position) {
  if (pointerTouch_ || !finitePosition(position) || position == pointerPosition_) return;
  pointerPosition_ = position;
  recordPointer(int(Phase::Move));
}

// ---- touches ----

const Touch* Input::findTouch(int64_t id) const {
  for (const Touch& t : touches_) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

// The cast removes only the const that findTouch added. The result goes stale when touches_ gains
// or loses an element.
Touch* Input::touch(int64_t id) { return const_cast<Touch*>(findTouch(id)); }

// A replay feeds the touch again, which moves the pointer again: the pointer's part of a
// touch is never recorded on its own.
void Input::recordTouch(const Touch& t, int phase) {
  if (!recorder_) return;
  InputEvent e = event(frame_, InputEvent::Kind::Touch, {});
  e.phase = static_cast<Phase>(phase);
  e.position = t.position;
  e.touchId = t.id;
  recorder_->add(std::move(e));
}

void Input::setTouch(int64_t id, bool down, glm::vec2 position) {
  Touch* t = touch(id);
  if (!t && !down) return;
  if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
    log::warn("input: touch " + std::to_string(id) + " position is not a number; " +
              (t ? "keeping the last one" : "touch ignored"));
    if (!t) return;
    position = t->position;
  }
  // Only new ids are turned away; touches already listed still move and lift. Those lifted this
  // frame count towards the limit until the next one begins.
  if (!t && touches_.size() >= kMaxTouches) {
    if (!warnedTouches_) {
      warnedTouches_ = true;
      log::warn("input: more than " + std::to_string(kMaxTouches) + " touches at once; touch " + std::to_string(id) +
                " and any further ones are ignored");
    }
    return;
  }
  // A new touch starts at its own position with held false, so below it counts as changed but not
  // moved and is recorded as Down.
  if (!t) t = &touches_.emplace_back(Touch{id, position});
  const bool moved = position != t->position;
  t->position = position;
  t->moved = t->moved || moved;
  const bool changed = down != t->held;
  if (changed) {
    t->held = down;
    (down ? t->down : t->up) = true;
  }
  if (changed || moved) recordTouch(*t, int(!changed ? Phase::Move : down ? Phase::Down : Phase::Up));

  // Only a fresh press can claim the pointer, and not while the mouse holds it. A lifted finger
  // keeps its claim until beginFrame, so another finger landing in that same frame does not take
  // over.
  if (changed && down && !pointerTouch_ && !pointer_.held) pointerTouch_ = id;
  // An empty pointerTouch_ equals no id, so this also returns when no touch is the pointer.
  if (pointerTouch_ != id || !(changed || moved)) return;
  // Written directly because setPointer ignores calls while a touch is the pointer.
  pointerPosition_ = position;
  pointer_.set(t->held);
}

void Input::moveTouch(int64_t id, glm::vec2 position) {
  const Touch* t = findTouch(id);
  // The held test keeps a late move from pressing again a finger lifted this frame, since down is
  // passed as true.
  if (t && t->held) setTouch(id, true, position);
}

// A recording already in progress is discarded.
void Input::startRecording() { recorder_ = std::make_unique<InputRecorder>(); }

// The move leaves recorder_ null, which is what the recording steps test.
std::unique_ptr<InputRecorder> Input::stopRecording() { return std::move(recorder_); }

}  // namespace eng
