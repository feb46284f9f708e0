#pragma once
// Input scripts for headless runs and the recordings that replay a played session.
// One JSON format for both: {"events": [{"frame": 10, "axis": "Horizontal", "value": 1}, ...]}.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

namespace eng {

class Input;

struct InputEvent {
  enum class Kind { Axis, Button, Pointer, Touch, Device };  // Device: the kind last used (name)
  enum class PointerPhase { Down, Move, Up };  // also a touch's

  int frame = 0;                // due on this frame unless a time is given
  std::optional<double> time;   // due on the first frame at or after this many seconds
  Kind kind = Kind::Axis;
  std::string name;             // axis or button
  float value = 0.0f;           // axis
  bool down = false;            // button
  PointerPhase phase = PointerPhase::Move;
  glm::vec2 position{0.0f};     // pointer, touch
  int64_t touchId = 0;          // touch

  nlohmann::json toJson() const;
};

class InputScript {
 public:
  struct ParseResult;

  // Never throws: a bad script comes back as one message naming origin, event and problem.
  static ParseResult parse(std::string_view text, std::string_view origin);
  static ParseResult load(const std::string& path);

  // Applies every event that has come due and was not applied yet: by due frame, then file order.
  // Axis events feed the source "script".
  void apply(Input& input, int frame, double time);

  const std::vector<InputEvent>& events() const { return events_; }

  // Logs one warning for each axis or button name not among the known ones (nothing would
  // read it: a typo), naming the first event that uses it.
  void warnUnknownNames(const std::vector<std::string>& axes, const std::vector<std::string>& buttons,
                        std::string_view origin) const;

 private:
  std::vector<InputEvent> events_;
  std::vector<size_t> byFrame_;  // frame events, stably ordered by frame
  std::vector<size_t> byTime_;   // time events, stably ordered by time
  size_t nextFrame_ = 0;
  size_t nextTime_ = 0;
  std::vector<std::pair<int, size_t>> due_;  // (due frame, file index), reused every frame
};

struct InputScript::ParseResult {
  std::optional<InputScript> script;
  std::string error;
  explicit operator bool() const { return script.has_value(); }
};

class InputRecorder {
 public:
  void add(InputEvent event) { events_.push_back(std::move(event)); }
  const std::vector<InputEvent>& events() const { return events_; }

  // Logs one warning for each axis or button name not among the known ones (nothing would
  // read it: a typo), naming the first event that uses it.
  void warnUnknownNames(const std::vector<std::string>& axes, const std::vector<std::string>& buttons,
                        std::string_view origin) const;

  nlohmann::json toJson() const;
  // Returns false and logs why when the file cannot be written.
  bool save(const std::string& path) const;

 private:
  std::vector<InputEvent> events_;
};

}  // namespace eng
