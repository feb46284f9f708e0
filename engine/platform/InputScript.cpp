/*
 * Reads scripted input from JSON, replays it into Input and writes recorded input back in the same
 * form. load() passes its text to parse(), which turns each array entry into an InputEvent and
 * gives up at the first bad one. The events stay in file order, while two index lists, one sorted
 * by frame and one by time, say when each is due. The front end of a run then calls apply() with
 * the current frame and time, which moves a cursor along each list so that no event is applied
 * twice.
 */
#include "engine/platform/InputScript.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"

namespace eng {
namespace {

using json = nlohmann::json;
using Kind = InputEvent::Kind;
using Phase = InputEvent::PointerPhase;

struct KindInfo {
  const char* key;
  Kind kind;
  // Rows that list fewer than three end in null pointers, which the key check in readKind() has to
  // skip.
  const char* fields[3];  // the other keys this kind takes
};
constexpr KindInfo kKinds[] = {
    {"axis", Kind::Axis, {"value"}},
    {"button", Kind::Button, {"down"}},
    {"pointer", Kind::Pointer, {"x", "y"}},
    {"touch", Kind::Touch, {"id", "x", "y"}},
    {"device", Kind::Device, {}},
};
// In InputDevice order.
constexpr const char* kDeviceNames[] = {"none", "keyboard", "mouse", "gamepad", "touch"};
// Reading casts a name's position to the enum and toJson() indexes with the enum, so both orders
// must change together.
constexpr const char* kPhaseNames[] = {"down", "move", "up"};  // in PointerPhase order

std::string inQuotes(std::string_view key) { return "'" + std::string(key) + "'"; }

// Each reader returns an empty string on success, otherwise what is wrong.
std::string readFloat(const json& e, const char* key, float& out) {
  auto it = e.find(key);
  if (it == e.end()) return "missing " + inQuotes(key);
  if (!it->is_number()) return inQuotes(key) + " must be a number, not " + it->type_name();
  const double d = it->get<double>();
  // Written as a negated <= so that NaN, which fails the comparison, is rejected too. It must come
  // before the cast, since a double such as 1e39 does not fit a float.
  if (!(std::fabs(d) <= FLT_MAX)) return inQuotes(key) + " is out of range";
  out = static_cast<float>(d);
  return {};
}

std::string readId(const json& e, int64_t& out) {
  auto it = e.find("id");
  if (it == e.end()) return "missing 'id'";
  // Unsigned values count as integers in nlohmann, so those above INT64_MAX are caught here:
  // 9223372036854775808 would otherwise turn negative. Negative ids pass, but 1.0 is a float and
  // does not.
  if (!it->is_number_integer() || (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(INT64_MAX))) {
    return "'id' must be a whole number";
  }
  out = it->get<int64_t>();
  return {};
}

// Fills exactly one of the two due fields. A frame event leaves out.time unset, which is how
// parse() and toJson() tell them apart.
std::string readWhen(const json& e, InputEvent& out) {
  const bool hasFrame = e.contains("frame");
  const bool hasTime = e.contains("time");
  if (hasFrame == hasTime) {
    return hasFrame ? "has both 'frame' and 'time'; give one" : "missing 'frame' or 'time'";
  }
  if (hasFrame) {
    const json& f = e["frame"];
    // The JSON parser stores whole numbers from 0 up as unsigned, so this one type test turns away
    // -1, 2.5 and 10.0 alike. The limit keeps the cast to int in range.
    if (!f.is_number_unsigned() || f.get<uint64_t>() > uint64_t(INT_MAX)) {
      return "'frame' must be a whole number from 0 to " + std::to_string(INT_MAX);
    }
    out.frame = static_cast<int>(f.get<uint64_t>());
    return {};
  }
  const json& t = e["time"];
  if (!t.is_number() || !(t.get<double>() >= 0.0) || !std::isfinite(t.get<double>())) {
    return "'time' must be a number of seconds, 0 or more";
  }
  out.time = t.get<double>();
  return {};
}

// Works in three steps: find the one key that names the kind, refuse keys foreign to that kind,
// then read the values. A misspelled "vlaue" is therefore reported as an unknown key before
// 'value' is missed.
std::string readKind(const json& e, InputEvent& out) {
  const KindInfo* info = nullptr;
  for (const KindInfo& k : kKinds) {
    if (!e.contains(k.key)) continue;
    if (info) return "has both " + inQuotes(info->key) + " and " + inQuotes(k.key);
    info = &k;
  }
  if (!info) return "unknown kind: give 'axis', 'button', 'pointer' or 'touch'";
  out.kind = info->kind;

  for (auto it = e.begin(); it != e.end(); ++it) {
    const std::string& key = it.key();
    const bool known = key == "frame" || key == "time" || key == info->key ||
                       std::any_of(std::begin(info->fields), std::end(info->fields),
                                   [&](const char* f) { return f && key == f; });
    if (!known) return "unknown key " + inQuotes(key) + " in this " + info->key + " event";
  }

  // This key holds the phase for a pointer or touch and a name for the other kinds. The type test
  // must precede get_ref(), which throws on a mismatch.
  const json& name = e[info->key];
  if (!name.is_string()) return inQuotes(info->key) + " must be a string, not " + name.type_name();
  switch (out.kind) {
    case Kind::Axis:
      out.name = name.get<std::string>();
      return readFloat(e, "value", out.value);
    case Kind::Button: {
      out.name = name.get<std::string>();
      auto down = e.find("down");
      if (down == e.end()) return "missing 'down'";
      if (!down->is_boolean()) return "'down' must be true or false, not " + std::string(down->type_name());
      out.down = down->get<bool>();
      return {};
    }
    case Kind::Device: {
      const auto& device = name.get_ref<const std::string&>();
      auto it = std::find(std::begin(kDeviceNames), std::end(kDeviceNames), device);
      if (it == std::end(kDeviceNames)) return "'device' must be none, keyboard, mouse, gamepad or touch, not \"" + device + "\"";
      out.name = device;
      return {};
    }
    case Kind::Pointer:
    case Kind::Touch: {
      const auto& phase = name.get_ref<const std::string&>();
      auto it = std::find(std::begin(kPhaseNames), std::end(kPhaseNames), phase);
      if (it == std::end(kPhaseNames)) {
        return inQuotes(info->key) + " must be \"down\", \"move\" or \"up\", not \"" + phase + "\"";
      }
      out.phase = static_cast<Phase>(it - std::begin(kPhaseNames));
      std::string err = out.kind == Kind::Touch ? readId(e, out.touchId) : std::string();
      if (err.empty()) err = readFloat(e, "x", out.position.x);
      return err.empty() ? readFloat(e, "y", out.position.y) : err;
    }
  }
  return {};
}

void applyEvent(Input& input, const InputEvent& e) {
  switch (e.kind) {
    case Kind::Axis: input.setAxis(e.name, "script", e.value); break;
    case Kind::Button: input.setButton(e.name, e.down); break;
    case Kind::Device: {
      auto it = std::find(std::begin(kDeviceNames), std::end(kDeviceNames), e.name);
      // An event built in code has not been through readKind(), so its name may not be in the
      // table; it is then passed over.
      if (it != std::end(kDeviceNames)) input.noteDevice(static_cast<InputDevice>(it - std::begin(kDeviceNames)));
      break;
    }
    case Kind::Pointer:
      if (e.phase == Phase::Move) {
        input.movePointer(e.position);
      } else {
        input.setPointer(e.phase == Phase::Down, e.position);
      }
      break;
    case Kind::Touch:
      if (e.phase == Phase::Move) {
        input.moveTouch(e.touchId, e.position);
      } else {
        input.setTouch(e.touchId, e.phase == Phase::Down, e.position);
      }
      break;
  }
}

}  // namespace

json InputEvent::toJson() const {
  json j;
  // Tests whether a time is set, not its value, so an event at 0.0 seconds is still written with
  // "time". The frame is then left out, because readWhen() refuses both.
  if (time) {
    j["time"] = *time;
  } else {
    j["frame"] = frame;
  }
  switch (kind) {
    case Kind::Axis: j["axis"] = name; j["value"] = value; break;
    case Kind::Button: j["button"] = name; j["down"] = down; break;
    case Kind::Device: j["device"] = name; break;
    case Kind::Pointer:
      j["pointer"] = kPhaseNames[static_cast<int>(phase)];
      j["x"] = position.x;
      j["y"] = position.y;
      break;
    case Kind::Touch:
      j["touch"] = kPhaseNames[static_cast<int>(phase)];
      j["id"] = touchId;
      j["x"] = position.x;
      j["y"] = position.y;
      break;
  }
  return j;
}

InputScript::ParseResult InputScript::parse(std::string_view text, std::string_view origin) {
  const std::string where(origin);
  json doc;
  std::string bad;
  if (!parseJson(text, doc, bad)) return {std::nullopt, where + ":" + bad};
  auto events = doc.is_object() ? doc.find("events") : doc.end();
  if (!doc.is_object() || events == doc.end() || !events->is_array()) {
    return {std::nullopt, where + ": expected an object with an \"events\" array"};
  }

  InputScript script;
  script.events_.reserve(events->size());
  for (size_t i = 0; i < events->size(); ++i) {
    const json& e = (*events)[i];
    InputEvent event;
    std::string err = e.is_object() ? readWhen(e, event) : "must be an object, not " + std::string(e.type_name());
    if (err.empty()) err = readKind(e, event);
    if (!err.empty()) return {std::nullopt, where + ": events[" + std::to_string(i) + "] " + err};
    (event.time ? script.byTime_ : script.byFrame_).push_back(i);
    // A bad entry ends the parse and none is skipped, so index i is the position both in the file
    // and in events_.
    script.events_.push_back(std::move(event));
  }
  const auto& ev = script.events_;
  // Stable, so events on the same frame keep their file order: frames 5, 2, 5 give the indices 1,
  // 0, 2.
  std::stable_sort(script.byFrame_.begin(), script.byFrame_.end(),
                   [&](size_t a, size_t b) { return ev[a].frame < ev[b].frame; });
  std::stable_sort(script.byTime_.begin(), script.byTime_.end(),
                   [&](size_t a, size_t b) { return *ev[a].time < *ev[b].time; });
  // A lift of a finger that is not down does nothing: most likely a lost or misordered event.
  std::map<int64_t, bool> held;
  for (const auto* order : {&script.byFrame_, &script.byTime_}) {
    for (size_t i : *order) {
      const InputEvent& e = ev[i];
      if (e.kind != Kind::Touch || e.phase == Phase::Move) continue;
      // held[] adds a false entry for an id not seen before, so an up with no earlier down warns,
      // as does a second up in a row. The event stays in the script.
      if (e.phase == Phase::Up && !held[e.touchId]) {
        log::warn(where + ": events[" + std::to_string(i) + "] lifts touch " + std::to_string(e.touchId) +
                  ", which is not down; it does nothing");
      }
      held[e.touchId] = e.phase == Phase::Down;
    }
  }
  return {std::move(script), {}};
}

InputScript::ParseResult InputScript::load(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {std::nullopt, path + ": cannot open: " + std::strerror(errno)};
  std::string text;
  char buffer[1 << 14];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  const bool failed = std::ferror(f);
  // Saved before fclose(), which may change errno.
  const int err = errno;
  std::fclose(f);
  if (failed) return {std::nullopt, path + ": cannot read: " + std::strerror(err)};
  return parse(text, path);
}

void InputScript::warnUnknownNames(const std::vector<std::string>& axes, const std::vector<std::string>& buttons,
                                   std::string_view origin) const {
  std::map<std::pair<int, std::string>, std::pair<size_t, size_t>> unknown;  // first event, count
  for (size_t i = 0; i < events_.size(); ++i) {
    const InputEvent& e = events_[i];
    if (e.kind != Kind::Axis && e.kind != Kind::Button) continue;
    const auto& known = e.kind == Kind::Axis ? axes : buttons;
    if (std::find(known.begin(), known.end(), e.name) != known.end()) continue;
    // An existing entry is left alone, so the first index is kept, while the count starts at 0 and
    // rises for this event either way. Three uses give 3, printed as "(2 more events use it)".
    auto [it, fresh] = unknown.try_emplace({int(e.kind), e.name}, i, 0);
    ++it->second.second;
  }
  // In file order of the first use, so the lines read like the script.
  std::vector<std::pair<size_t, std::string>> lines;
  for (const auto& [key, use] : unknown) {
    const bool axis = key.first == int(Kind::Axis);
    lines.emplace_back(use.first, std::string(origin) + ": events[" + std::to_string(use.first) + "] " +
                                      (axis ? "axis" : "button") + " \"" + log::printable(key.second, 64) +
                                      "\" is not a known " + (axis ? "axis" : "button") + "; nothing reads it" +
                                      (use.second > 1 ? " (" + std::to_string(use.second - 1) + " more events use it)" : ""));
  }
  std::sort(lines.begin(), lines.end());
  for (const auto& [index, line] : lines) log::warn(line);
}

// The cursors only move forward, so a call with the same or an earlier frame and time applies
// nothing again.
void InputScript::apply(Input& input, int frame, double time) {
  due_.clear();
  // Skipped frames are caught up: a step from frame 9 to 12 collects the events of 10, 11 and 12.
  for (; nextFrame_ < byFrame_.size() && events_[byFrame_[nextFrame_]].frame <= frame; ++nextFrame_) {
    due_.emplace_back(events_[byFrame_[nextFrame_]].frame, byFrame_[nextFrame_]);
  }
  for (; nextTime_ < byTime_.size() && *events_[byTime_[nextTime_]].time <= time; ++nextTime_) {
    // Time events count as due on the current frame, so they follow overdue frame events and mix
    // by file index with those due now. At frame 12, (11, 4) runs before (12, 0). Several that
    // come due in one call run in file order, whatever their times.
    due_.emplace_back(frame, byTime_[nextTime_]);
  }
  std::sort(due_.begin(), due_.end());
  for (const auto& [dueFrame, index] : due_) applyEvent(input, events_[index]);
}

json InputRecorder::toJson() const {
  json events = json::array();
  for (const InputEvent& e : events_) events.push_back(e.toJson());
  return json{{"events", std::move(events)}};
}

bool InputRecorder::save(const std::string& path) const {
  // One event per line keeps recordings readable and diffable.
  std::string text = "{\"events\": [\n";
  // The comma is left off the last event because JSON allows none there; with no events the array
  // is simply empty.
  for (size_t i = 0; i < events_.size(); ++i) {
    text += "  " + events_[i].toJson().dump() + (i + 1 < events_.size() ? ",\n" : "\n");
  }
  text += "]}\n";

  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    log::error("input recording: cannot create " + path + ": " + std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose() stands first so that it runs even after a failed write. It also flushes buffered
  // data, so a full disk may show up only here.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    log::error("input recording: cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace eng
