/*
 * Checks how axes, buttons, the pointer and touches turn device feeds into per-frame state, and
 * how that state is scripted and recorded. The frame tables are walked in a fixed order,
 * beginFrame, then the feeds, then the queries, because an edge belongs to the frame in which it
 * was fed. Scripts drive the same Input through InputScript::apply, given the current frame and
 * time. Recording closes the loop: a random session is captured, saved, loaded and replayed into a
 * second Input, whose snapshots must equal those of the first.
 */
#include "engine/platform/Input.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestKinds.h"
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/InputScript.h"
#include "engine/platform/Random.h"

namespace {

using eng::Input;
using eng::InputScript;

using test::LogCapture;

// ---- axes ----

// Only a hardware stick ("gamepad" here, fed as AxisFeed::Stick) loses its dead zone; keys, the
// on-screen stick ("joystick") and scripts reach the game as given.
TEST(InputAxis, CombinesSourcesAppliesDeadZoneAndClamps) {
  struct Feed { const char* source; float raw; };
  struct Case {
    const char* what;
    float deadZone;
    // Fed in order within one frame, so a later entry from the same source replaces its earlier
    // value.
    std::vector<Feed> feeds;
    // The two can come from different sources. The raw value compares what was fed, while the axis
    // compares values after the dead zone has been taken off the stick.
    float expectAxis, expectRaw;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // What lies beyond the dead zone is stretched back to the full range: 0.625 with a zone of 0.25
  // gives (0.625 - 0.25) / (1 - 0.25) = 0.5. In the row where the pad competes with the on-screen
  // stick, that 0.5 loses to 0.55, although the pad's raw 0.625 is the larger.
  const Case cases[] = {
      {"keyboard right is exact", 0.15f, {{"keyboard", 1.0f}}, 1.0f, 1.0f},
      {"keyboard left is exact", 0.15f, {{"keyboard", -1.0f}}, -1.0f, -1.0f},
      {"drift inside the dead zone", 0.15f, {{"gamepad", 0.1f}}, 0.0f, 0.1f},
      {"at the dead zone edge", 0.25f, {{"gamepad", 0.25f}}, 0.0f, 0.25f},
      {"rescaled halfway", 0.25f, {{"gamepad", 0.625f}}, 0.5f, 0.625f},
      {"rescaled halfway, negative", 0.25f, {{"gamepad", -0.625f}}, -0.5f, -0.625f},
      {"no dead zone passes through", 0.0f, {{"gamepad", 0.05f}}, 0.05f, 0.05f},
      {"over-range clamps", 0.15f, {{"gamepad", 1.7f}}, 1.0f, 1.0f},
      {"under-range clamps", 0.15f, {{"joystick", -3.0f}}, -1.0f, -1.0f},
      {"on-screen stick half way is exact", 0.15f, {{"joystick", 0.5f}}, 0.5f, 0.5f},
      {"on-screen stick near rest is exact", 0.15f, {{"joystick", 0.1f}}, 0.1f, 0.1f},
      {"a drifting pad beside a still key", 0.15f, {{"keyboard", 0.0f}, {"gamepad", 0.12f}}, 0.0f, 0.12f},
      {"the stick's value after its dead zone competes", 0.25f, {{"joystick", 0.55f}, {"gamepad", 0.625f}}, 0.55f, 0.625f},
      {"largest magnitude wins", 0.0f, {{"keyboard", 0.0f}, {"gamepad", -0.75f}, {"joystick", 0.5f}}, -0.75f, -0.75f},
      {"a source keeps only its last value", 0.0f, {{"keyboard", 1.0f}, {"joystick", 0.5f}, {"keyboard", 0.0f}}, 0.5f, 0.5f},
      {"all sources released", 0.15f, {{"keyboard", 1.0f}, {"gamepad", 0.9f}, {"keyboard", 0.0f}, {"gamepad", 0.0f}}, 0.0f, 0.0f},
      {"not a number reads as zero", 0.0f, {{"gamepad", 0.5f}, {"gamepad", nan}}, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    LogCapture log;
    Input input;
    input.setDeadZone(c.deadZone);
    input.beginFrame(0, 0.0);
    for (const Feed& f : c.feeds) {
      // The feed kind decides about the dead zone, not the source name; the test merely picks the
      // kind by name.
      input.setAxis("Horizontal", f.source, f.raw,
                    std::string_view(f.source) == "gamepad" ? eng::AxisFeed::Stick : eng::AxisFeed::Exact);
    }
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), c.expectAxis) << c.what;
    EXPECT_FLOAT_EQ(input.axisRaw("Horizontal"), c.expectRaw) << c.what;
    EXPECT_EQ(input.axis("Vertical"), 0.0f) << c.what << ": axes are independent";
  }
}

// Sweeps the stick from 0 to 1 in steps of 0.001 and demands an output that never falls or leaps.
// A dead zone that was cut off without rescaling would jump by its full width at the edge.
TEST(InputAxis, DefaultDeadZoneKeepsKeyboardExactAndOutputContinuous) {
  Input input;
  float previous = 0.0f;
  for (int i = 0; i <= 1000; ++i) {
    const float raw = i / 1000.0f;
    input.setAxis("Vertical", "gamepad", raw, eng::AxisFeed::Stick);
    const float out = input.axis("Vertical");
    ASSERT_GE(out, previous) << "raw " << raw;
    // A limit of twice the input step leaves room for the steeper slope that rescaling causes.
    ASSERT_LE(out - previous, 0.002f) << "jump at raw " << raw;
    previous = out;
  }
  EXPECT_EQ(previous, 1.0f);
  // The pad has to return to rest first: the source with the largest magnitude wins, and a pad
  // still at 1 would tie with the keyboard's -1.
  input.setAxis("Vertical", "gamepad", 0.0f);
  input.setAxis("Vertical", "keyboard", -1.0f);
  EXPECT_EQ(input.axis("Vertical"), -1.0f);
}

TEST(InputAxis, BadDeadZoneFallsBackWithAWarning) {
  struct Case { float requested, used; };
  // Values out of range go to the nearest limit, while one that is not a number has no nearest
  // limit and gets the default. A zone of 1 is too large as well, because it would leave no travel
  // to rescale.
  const Case cases[] = {
      {-0.5f, 0.0f}, {1.0f, Input::kMaxDeadZone}, {5.0f, Input::kMaxDeadZone},
      {std::numeric_limits<float>::quiet_NaN(), Input::kDefaultDeadZone},
  };
  for (const Case& c : cases) {
    LogCapture log;
    Input input;
    input.setDeadZone(c.requested);
    EXPECT_EQ(input.deadZone(), c.used) << c.requested;
    ASSERT_EQ(log.lines().size(), 1u) << c.requested;
    EXPECT_NE(log.lines()[0].find("dead zone"), std::string::npos);
    input.setAxis("Horizontal", "keyboard", 1.0f);
    EXPECT_EQ(input.axis("Horizontal"), 1.0f) << "full tilt still reads 1";
  }
}

// ---- buttons and pointer share one edge table ----

struct EdgeStep {
  std::vector<bool> presses;  // state changes fed during the frame, in order
  // held is the state at the end of the frame, while down and up tell whether such a change
  // happened at any point in it, so both can be true together.
  bool held, down, up;
};
// Each row carries on from the state the previous one left, so rows cannot be reordered or removed
// on their own.
const std::vector<EdgeStep> kEdgeSteps = {
    {{true}, true, true, false},           // pressed
    {{}, true, false, false},              // still held: the edge is gone
    {{true}, true, false, false},          // pressing again while held is no edge
    {{false}, false, false, true},         // released
    {{}, false, false, false},
    {{false}, false, false, false},        // releasing while up is no edge
    {{true, false}, false, true, true},    // tap inside one frame still reports both
    {{}, false, false, false},
    {{true}, true, true, false},
    {{false, true}, true, true, true},     // let go and re-press inside one frame
    {{}, true, false, false},
};

TEST(InputEdges, ButtonEdgesOverFrames) {
  Input input;
  for (size_t f = 0; f < kEdgeSteps.size(); ++f) {
    // Starting a frame drops the last frame's edges but keeps the held state, which the rows with
    // no feeds depend on.
    input.beginFrame(int(f), f / 60.0);
    for (bool p : kEdgeSteps[f].presses) input.setButton("Jump", p);
    const auto& e = kEdgeSteps[f];
    EXPECT_EQ(std::make_tuple(input.button("Jump"), input.buttonDown("Jump"), input.buttonUp("Jump")),
              std::make_tuple(e.held, e.down, e.up))
        << "frame " << f;
    // A name that was never fed reads as up with no edges, and feeding Jump must not leak into it.
    EXPECT_FALSE(input.button("Fire") || input.buttonDown("Fire") || input.buttonUp("Fire"));
  }
}

TEST(InputEdges, PointerEdgesAndPositionOverFrames) {
  Input input;
  glm::vec2 pos(0.0f);
  for (size_t f = 0; f < kEdgeSteps.size(); ++f) {
    input.beginFrame(int(f), f / 60.0);
    for (bool p : kEdgeSteps[f].presses) {
      // The position changes on each call, even where the pressed state repeats, so a press that
      // is no edge must still move the pointer.
      pos += glm::vec2(10.0f, -5.0f);
      input.setPointer(p, pos);
    }
    const auto& e = kEdgeSteps[f];
    EXPECT_EQ(std::make_tuple(input.pointerHeld(), input.pointerDown(), input.pointerUp()),
              std::make_tuple(e.held, e.down, e.up))
        << "frame " << f;
    EXPECT_EQ(input.pointerPosition(), pos) << "frame " << f;
  }
  // Relies on the last table row leaving the pointer held with its edge already gone; a changed
  // final row would break the two checks below.
  input.movePointer({3.0f, 4.0f});
  EXPECT_EQ(input.pointerPosition(), glm::vec2(3.0f, 4.0f));
  EXPECT_TRUE(input.pointerHeld()) << "moving does not release";
  EXPECT_FALSE(input.pointerDown());

  LogCapture log;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A release with an unusable position must not be dropped, or the pointer would stay held. Only
  // the coordinates are ignored, with one warning for each of the two calls.
  input.setPointer(false, {nan, 1.0f});
  input.movePointer({std::numeric_limits<float>::infinity(), 0.0f});
  EXPECT_TRUE(input.pointerUp()) << "the release still counts";
  EXPECT_EQ(input.pointerPosition(), glm::vec2(3.0f, 4.0f)) << "a bad reading keeps the last position";
  EXPECT_EQ(log.lines().size(), 2u);
}

// ---- touches ----

TEST(InputTouches, EdgesPositionsAndThePrimaryOverFrames) {
  enum Op { Down, Move, Up, Mouse, MouseUp };
  // The mouse operations ignore id; their rows carry 0 as a filler.
  struct Feed { Op op; int64_t id; glm::vec2 at; };
  struct Step {
    std::vector<Feed> feeds;
    // A lifted finger stays in the list for the frame of its release, with held false, and is gone
    // in the next.
    std::vector<eng::Touch> touches;  // id, position, held, down, moved, up
    std::tuple<bool, bool, bool> pointer;  // held, down, up
    // Keeps the last position after a release, so it is checked in frames without a pointer too.
    glm::vec2 pointerAt;
    int64_t primary;  // -1: the pointer is no finger
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The finger that starts the pointer keeps it until it lifts. When finger 1 goes, finger 2 is
  // still down but does not take over: the pointer rests until finger 3 lands in a frame where
  // finger 2 has left. A mouse already pressed keeps the pointer in the same way when finger 4
  // arrives. Finger 3 lifting and landing in one frame stays a single entry with all its flags
  // set.
  const Step steps[] = {
      {{{Down, 1, {10, 10}}}, {{1, {10, 10}, true, true, false, false}}, {true, true, false}, {10, 10}, 1},
      {{{Down, 2, {50, 50}}, {Move, 1, {20, 10}}, {Mouse, 0, {99, 99}}},  // the mouse waits while a finger points
       {{1, {20, 10}, true, false, true, false}, {2, {50, 50}, true, true, false, false}}, {true, false, false}, {20, 10}, 1},
      {{{Up, 1, {25, 10}}, {Move, 9, {1, 1}}, {Up, 9, {1, 1}}, {Down, 8, {nan, 0}}},  // unknown ids, a bad reading
       {{1, {25, 10}, false, false, true, true}, {2, {50, 50}, true, false, false, false}}, {false, false, true}, {25, 10}, 1},
      {{{Move, 2, {60, 50}}}, {{2, {60, 50}, true, false, true, false}}, {false, false, false}, {25, 10}, -1},
      {{{Up, 2, {60, 50}}, {Down, 3, {5, 5}}},
       {{2, {60, 50}, false, false, false, true}, {3, {5, 5}, true, true, false, false}}, {true, true, false}, {5, 5}, 3},
      {{{Up, 3, {5, 5}}, {Down, 3, {6, 6}}}, {{3, {6, 6}, true, true, true, true}}, {true, true, true}, {6, 6}, 3},
      {{{Up, 3, {6, 6}}, {Mouse, 0, {100, 100}}},  // a finger lifting keeps the pointer through its frame
       {{3, {6, 6}, false, false, false, true}}, {false, false, true}, {6, 6}, 3},
      {{{Mouse, 0, {100, 100}}, {Down, 4, {7, 7}}}, {{4, {7, 7}, true, true, false, false}}, {true, true, false}, {100, 100}, -1},
      {{{MouseUp, 0, {100, 100}}, {Move, 4, {8, 8}}}, {{4, {8, 8}, true, false, true, false}}, {false, false, true}, {100, 100}, -1},
  };
  // Covers all frames, so the count at the end also proves that moves and lifts of unknown fingers
  // are ignored without a warning.
  LogCapture log;
  Input input;
  for (size_t f = 0; f < std::size(steps); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    input.beginFrame(int(f), f / 60.0);
    for (const Feed& x : steps[f].feeds) {
      switch (x.op) {
        case Down: input.setTouch(x.id, true, x.at); break;
        case Move: input.moveTouch(x.id, x.at); break;
        case Up: input.setTouch(x.id, false, x.at); break;
        case Mouse: input.setPointer(true, x.at); break;
        case MouseUp: input.setPointer(false, x.at); break;
      }
    }
    const Step& e = steps[f];
    EXPECT_EQ(input.touches(), e.touches);
    EXPECT_EQ(std::make_tuple(input.pointerHeld(), input.pointerDown(), input.pointerUp()), e.pointer);
    EXPECT_EQ(input.pointerPosition(), e.pointerAt);
    // pointerTouch gives null when no finger leads; -1 can stand for that because no finger in the
    // table has a negative id.
    EXPECT_EQ(input.pointerTouch() ? input.pointerTouch()->id : -1, e.primary);
  }
  EXPECT_EQ(log.lines().size(), 1u) << "the bad reading, once";
}

// ---- scripts ----

constexpr double kDt = 0.25;  // exact in binary, so time events land on known frames

struct Frame {
  float horizontal, vertical;
  bool jumpHeld, jumpDown, jumpUp;
  bool pointerHeld, pointerDown, pointerUp;
  glm::vec2 pointer;
  // The default lets the scripted tables below leave touches out, which then means that none are
  // expected.
  std::vector<eng::Touch> touches = {};
  // Compares floats exactly, so a replay has to reproduce the very same values and not just close
  // ones.
  bool operator==(const Frame&) const = default;
};

// Lets gtest print a readable frame on a mismatch. Touches appear only as a count, so two frames
// that differ in a touch's details can print alike.
std::ostream& operator<<(std::ostream& os, const Frame& s) {
  return os << "H " << s.horizontal << " V " << s.vertical << " jump " << s.jumpHeld << s.jumpDown
            << s.jumpUp << " pointer " << s.pointerHeld << s.pointerDown << s.pointerUp << " at ("
            << s.pointer.x << ", " << s.pointer.y << ") touches " << s.touches.size();
}

// Filled by position, so the order here must follow the fields of Frame; several neighbours are
// bools, and a swap would still compile.
Frame snapshot(const Input& in) {
  return {in.axis("Horizontal"), in.axis("Vertical"), in.button("Jump"), in.buttonDown("Jump"),
          in.buttonUp("Jump"), in.pointerHeld(), in.pointerDown(), in.pointerUp(), in.pointerPosition(),
          in.touches()};
}

// Records the failure and returns an empty script, so the calling test carries on and reports its
// own mismatches without touching a missing result.
InputScript parseOrFail(const std::string& text) {
  auto parsed = InputScript::parse(text, "test.json");
  EXPECT_TRUE(parsed) << parsed.error;
  return parsed ? std::move(*parsed.script) : InputScript{};
}

TEST(InputScriptApply, DrivesInputFrameByFrame) {
  // With a step of 0.25, time 0.5 falls on frame 2 and time 1.0 on frame 4. Time 1.3 lies between
  // frames 5 and 6, at 1.25 and 1.5, and so waits for frame 6. The text also shows that the parser
  // accepts line comments.
  InputScript script = parseOrFail(R"({ "events": [
      // listed out of order on purpose: frames and times both count, file order breaks ties
      {"frame": 3, "button": "Jump", "down": false},
      {"frame": 1, "axis": "Horizontal", "value": 1.0},
      {"time": 0.5, "button": "Jump", "down": true},
      {"frame": 4, "axis": "Vertical", "value": -0.3},
      {"time": 1.0, "axis": "Vertical", "value": 1.0},
      {"frame": 4, "axis": "Vertical", "value": -1.0},
      {"frame": 5, "button": "Jump", "down": true},
      {"frame": 5, "button": "Jump", "down": false},
      {"time": 1.3, "pointer": "down", "x": 640, "y": 360},
      {"frame": 7, "pointer": "move", "x": 600, "y": 360},
      {"frame": 8, "pointer": "up", "x": 590, "y": 350},
      {"frame": 8, "axis": "Horizontal", "value": 0.0}
  ]})");
  const glm::vec2 none(0.0f), down(640, 360), moved(600, 360), up(590, 350);
  const Frame expected[] = {
      {0, 0, false, false, false, false, false, false, none},
      {1, 0, false, false, false, false, false, false, none},
      {1, 0, true, true, false, false, false, false, none},     // time 0.5
      {1, 0, false, false, true, false, false, false, none},
      {1, -1, false, false, false, false, false, false, none},  // three Vertical events, last wins
      {1, -1, false, true, true, false, false, false, none},    // tap in one frame
      {1, -1, false, false, false, true, true, false, down},    // time 1.3 is due at 1.5
      {1, -1, false, false, false, true, false, false, moved},
      {0, -1, false, false, false, false, false, true, up},
      {0, -1, false, false, false, false, false, false, up},
  };
  Input input;
  for (int f = 0; f < int(std::size(expected)); ++f) {
    input.beginFrame(f, f * kDt);
    // Runs after beginFrame, which would otherwise wipe the edges the script has just fed.
    script.apply(input, f, f * kDt);
    EXPECT_EQ(snapshot(input), expected[f]) << "frame " << f;
  }
}

TEST(InputScriptApply, LateCallAppliesByDueFrameThenFileOrder) {
  // Frame 2 is applied before frame 6 despite the file order, so 0.5 is the value that remains.
  // Time 100 would be frame 400 and must not be touched.
  InputScript script = parseOrFail(R"({"events": [
      {"frame": 6, "axis": "Horizontal", "value": 0.5},
      {"frame": 2, "axis": "Horizontal", "value": -1},
      {"time": 100, "axis": "Horizontal", "value": 1}
  ]})");
  Input input;
  // Starts at frame 10 with no earlier apply, so both frame events are overdue at the first call.
  input.beginFrame(10, 10 * kDt);
  script.apply(input, 10, 10 * kDt);
  EXPECT_EQ(input.axisRaw("Horizontal"), 0.5f);
  script.apply(input, 11, 11 * kDt);
  EXPECT_EQ(input.axisRaw("Horizontal"), 0.5f) << "applied events are not applied again";
}

TEST(InputScriptParse, BadScriptsGiveOneClearMessage) {
  struct Case { const char* text; const char* fragment; };
  // Messages begin with the source name given to parse, followed by a line number for broken JSON
  // or by the event's index, counted from 0, for a bad event. 4294967296 is 2 to the 32nd, too
  // large for a 32-bit frame number, and 1e300 fits a double but not a float. The misspelt "vaule"
  // is deliberate: an unknown key is refused, not skipped.
  const Case cases[] = {
      {"{ nope", "test.json:1: bad JSON"},
      {"[]", "test.json: expected an object with an \"events\" array"},
      {R"({"events": {}})", "expected an object with an \"events\" array"},
      {R"({"events": [1]})", "events[0] must be an object, not number"},
      {R"({"events": [{"axis": "H", "value": 1}]})", "events[0] missing 'frame' or 'time'"},
      {R"({"events": [{"frame": 1, "time": 2, "axis": "H", "value": 1}]})", "both 'frame' and 'time'"},
      {R"({"events": [{"frame": -1, "axis": "H", "value": 1}]})", "'frame' must be a whole number"},
      {R"({"events": [{"frame": 1.5, "axis": "H", "value": 1}]})", "'frame' must be a whole number"},
      {R"({"events": [{"frame": "3", "axis": "H", "value": 1}]})", "'frame' must be a whole number"},
      {R"({"events": [{"frame": 4294967296, "axis": "H", "value": 1}]})", "'frame' must be a whole number"},
      {R"({"events": [{"time": -0.5, "axis": "H", "value": 1}]})", "'time' must be a number of seconds"},
      {R"({"events": [{"time": null, "axis": "H", "value": 1}]})", "'time' must be a number of seconds"},
      {R"({"events": [{"frame": 1, "key": "A"}]})", "events[0] unknown kind"},
      {R"({"events": [{"frame": 1, "axis": "H", "button": "J", "value": 1}]})", "has both 'axis' and 'button'"},
      {R"({"events": [{"frame": 1, "axis": 3, "value": 1}]})", "'axis' must be a string, not number"},
      {R"({"events": [{"frame": 1, "axis": "H"}]})", "missing 'value'"},
      {R"({"events": [{"frame": 1, "axis": "H", "value": "1"}]})", "'value' must be a number, not string"},
      {R"({"events": [{"frame": 1, "axis": "H", "value": 1e300}]})", "'value' is out of range"},
      {R"({"events": [{"frame": 1, "axis": "H", "value": 1, "vaule": 2}]})", "unknown key 'vaule' in this axis event"},
      {R"({"events": [{"frame": 1, "button": "J"}]})", "missing 'down'"},
      {R"({"events": [{"frame": 1, "button": "J", "down": 1}]})", "'down' must be true or false, not number"},
      {R"({"events": [{"frame": 1, "pointer": "click", "x": 1, "y": 2}]})", "'pointer' must be \"down\", \"move\" or \"up\""},
      {R"({"events": [{"frame": 1, "pointer": "down", "x": 1}]})", "missing 'y'"},
      {R"({"events": [{"frame": 1, "pointer": "up", "x": 1, "y": 2, "value": 3}]})", "unknown key 'value'"},
      {R"({"events": [{"frame": 1, "pointer": "down", "id": 1, "x": 1, "y": 2}]})", "unknown key 'id' in this pointer event"},
      {R"({"events": [{"frame": 1, "touch": "down", "x": 1, "y": 2}]})", "missing 'id'"},
      {R"({"events": [{"frame": 1, "touch": "down", "id": 1.5, "x": 1, "y": 2}]})", "'id' must be a whole number"},
      {R"({"events": [{"frame": 1, "touch": "lift", "id": 1, "x": 1, "y": 2}]})", "'touch' must be \"down\", \"move\" or \"up\""},
      {R"({"events": [{"frame": 1, "touch": "up", "id": 1, "x": 1}]})", "missing 'y'"},
      {R"({"events": [{"frame": 1, "axis": "H", "value": 1}, {"frame": 2, "button": "J", "down": "yes"}]})",
       "test.json: events[1] 'down' must be true or false"},
  };
  for (const Case& c : cases) {
    // A script with a fault in any event is refused as a whole; the last case has a good event
    // before the bad one.
    auto parsed = InputScript::parse(c.text, "test.json");
    EXPECT_FALSE(parsed) << c.text;
    EXPECT_NE(parsed.error.find(c.fragment), std::string::npos)
        << c.text << "\n  gave: " << parsed.error << "\n  wanted: " << c.fragment;
  }
}

TEST(InputScriptParse, UnreadableFilesNameThePath) {
  struct Case { std::string path, fragment; };
  // The folder gets past opening and fails only when it is read, so the two rows reach different
  // messages.
  const Case cases[] = {
      {"/nonexistent/dir/input.json", "/nonexistent/dir/input.json: cannot open"},
      {::testing::TempDir(), ": cannot read"},  // a folder
  };
  for (const Case& c : cases) {
    auto parsed = InputScript::load(c.path);
    EXPECT_FALSE(parsed) << c.path;
    EXPECT_NE(parsed.error.find(c.fragment), std::string::npos) << parsed.error;
  }
}

// ---- recording ----

struct TempDir {
  // Empty when the folder could not be made. The test asserts on that, and the destructor then has
  // nothing to remove.
  std::string path;
  TempDir() {
    std::string tmpl = ::testing::TempDir() + "tidemaw-input-XXXXXX";
    path = mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

// Plays a busy session from several devices, as the desktop layer would feed it.
void playDevices(Input& in, eng::Random& rng) {
  const char* sources[] = {"keyboard", "gamepad", "joystick"};
  const char* axes[] = {"Horizontal", "Vertical"};
  // The upper bound of the whole-number range is excluded, as the array lookups below require, so
  // a frame gets 0 to 3 axis changes.
  for (int n = rng.range(0, 4); n > 0; --n) {
    const char* axis = axes[rng.range(0, 2)];
    const char* source = sources[rng.range(0, 3)];
    // Half of the values are the -1, 0 or 1 of a key. The rest are analogue and reach 1.3, beyond
    // the valid range, so clamped input gets recorded as well.
    const float raw = rng.value() < 0.5f ? float(rng.range(-1, 2)) : rng.range(-1.3f, 1.3f);
    in.setAxis(axis, source, raw);
  }
  if (rng.value() < 0.3f) in.setButton("Jump", rng.value() < 0.5f);
  // A whole tap inside one frame leaves the final state up, so a recording that kept only
  // end-of-frame states would lose it.
  if (rng.value() < 0.1f) {
    in.setButton("Jump", true);
    in.setButton("Jump", false);
  }
  const glm::vec2 pos(float(rng.range(0, 1280)), float(rng.range(0, 720)));
  // One draw picks among three outcomes: a press or release for a fifth of the frames, a plain
  // move for another fifth, and no pointer input for the rest.
  const float p = rng.value();
  if (p < 0.2f) {
    in.setPointer(rng.value() < 0.5f, pos);
  } else if (p < 0.4f) {
    in.movePointer(pos);
  }
  // Fingers come and go; any id the device gives is kept whole.
  const int64_t ids[] = {0, 7, -3, int64_t(1) << 40};
  for (int n = rng.range(0, 3); n > 0; --n) {
    const int64_t id = ids[rng.range(0, 4)];
    const float t = rng.value();
    if (t < 0.3f) {
      // Nothing checks whether the finger is already down, so repeated landings and lifts of
      // absent fingers occur too, and the replay has to agree on those. The offset by n keeps two
      // touches in one frame from landing on the same spot.
      in.setTouch(id, rng.value() < 0.6f, pos + glm::vec2(float(n), 0.5f));
    } else if (t < 0.6f) {
      in.moveTouch(id, pos * 0.5f);
    }
  }
}

TEST(InputRecording, ReplayReproducesEveryFrame) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  constexpr int kFrames = 300;
  std::vector<Frame> played;
  // Kept apart because Frame holds only the finished axis values, and different raw values can
  // give the same result.
  std::vector<std::tuple<float, float>> playedRaw;
  int jumpEdges = 0, touchFrames = 0;

  Input live;
  // Started before the first frame, so the recording describes the session from a fresh Input,
  // which is also how the replay begins.
  live.startRecording();
  // The fixed seed makes the session repeatable, but each draw shifts those after it: a change in
  // playDevices gives a different session, and the two counts below may need another look.
  eng::Random rng(99);
  for (int f = 0; f < kFrames; ++f) {
    live.beginFrame(f, f * kDt);
    playDevices(live, rng);
    played.push_back(snapshot(live));
    playedRaw.emplace_back(live.axisRaw("Horizontal"), live.axisRaw("Vertical"));
    // The bools add up as 0 or 1, so a tap within one frame counts as two edges.
    jumpEdges += live.buttonDown("Jump") + live.buttonUp("Jump");
    touchFrames += live.touches().size() > 1;
  }
  // Guards against an empty success: a session with hardly any input would replay correctly
  // whatever the recorder did.
  ASSERT_GT(jumpEdges, 20) << "the session should exercise the edges it checks";
  ASSERT_GT(touchFrames, 100) << "and fingers on the screen";
  const auto recording = live.stopRecording();
  ASSERT_TRUE(recording);
  EXPECT_EQ(live.recorder(), nullptr);
  const std::string path = dir.path + "/session.json";
  ASSERT_TRUE(recording->save(path));

  // Goes through the file on purpose, so the written numbers must restore each float exactly.
  auto loaded = InputScript::load(path);
  ASSERT_TRUE(loaded) << loaded.error;
  EXPECT_EQ(loaded.script->events().size(), recording->events().size());
  Input replay;
  for (int f = 0; f < kFrames; ++f) {
    // Uses the same frame numbers and times as the live run, so each recorded event falls due in
    // the frame where it happened.
    replay.beginFrame(f, f * kDt);
    loaded.script->apply(replay, f, f * kDt);
    // Stops at the first difference, since state carries over and the later frames would mostly
    // repeat the same failure.
    ASSERT_EQ(snapshot(replay), played[f]) << "frame " << f;
    ASSERT_EQ(std::make_tuple(replay.axisRaw("Horizontal"), replay.axisRaw("Vertical")), playedRaw[f])
        << "frame " << f;
  }
}

// The device last used is script input too, and a recording keeps its changes.
TEST(InputRecording, TheDeviceLastUsedIsScriptedAndRecorded) {
  InputScript script = parseOrFail(R"({"events": [{"frame": 1, "device": "keyboard"}, {"frame": 2, "device": "touch"}]})");
  Input in;
  // Recording starts before the script is applied, so the changes the script makes are what gets
  // recorded.
  in.startRecording();
  for (int f = 0; f < 3; ++f) {
    in.beginFrame(f, f * kDt);
    script.apply(in, f, f * kDt);
    // Frame 0 has no event yet and shows the starting value, none.
    EXPECT_EQ(in.lastDevice(), f == 0 ? eng::InputDevice::none : f == 1 ? eng::InputDevice::keyboard : eng::InputDevice::touch);
  }
  in.noteDevice(eng::InputDevice::touch);  // no change: not recorded again
  const auto rec = in.stopRecording();
  ASSERT_TRUE(rec);
  ASSERT_EQ(rec->events().size(), 2u);
  EXPECT_EQ(rec->events()[0].toJson()["device"], "keyboard");
  EXPECT_EQ(rec->events()[1].frame, 2);
  // "joystick" serves as an axis source name elsewhere in these tests, but it is not a device a
  // script may name.
  auto bad = InputScript::parse(R"({"events": [{"frame": 1, "device": "joystick"}]})", "bad");
  EXPECT_FALSE(bad);
}

TEST(InputRecording, RecordsScriptInputAndOnlyChanges) {
  InputScript script = parseOrFail(R"({"events": [
      {"time": 0.25, "axis": "Horizontal", "value": 0.5},
      {"frame": 2, "button": "Jump", "down": true}
  ]})");
  Input input;
  input.startRecording();
  for (int f = 0; f < 4; ++f) {
    input.beginFrame(f, f * kDt);
    script.apply(input, f, f * kDt);
    // The keyboard has been at 0 from the start, so this changes nothing and is not recorded. It
    // also leaves the script's 0.5 standing, because the larger magnitude wins between sources.
    input.setAxis("Horizontal", "keyboard", 0.0f);  // an idle device repeating itself
    // Feeds the button its own current state, up or held, which is neither an edge nor an event to
    // record.
    input.setButton("Jump", input.button("Jump"));
  }
  // The script's event at time 0.25 comes out as frame 1: recordings note the frame of a change,
  // not its time.
  const nlohmann::json expected = nlohmann::json::parse(R"({"events": [
      {"frame": 1, "axis": "Horizontal", "value": 0.5},
      {"frame": 2, "button": "Jump", "down": true}
  ]})");
  EXPECT_EQ(input.recorder()->toJson(), expected);
}

// A failed save returns false and logs a single line naming the path, so a lost recording is
// noticed even when the caller ignores the result.
TEST(InputRecording, SaveFailureIsReported) {
  LogCapture log;
  eng::InputRecorder recorder;
  EXPECT_FALSE(recorder.save("/nonexistent/dir/session.json"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("/nonexistent/dir/session.json"), std::string::npos) << log.lines()[0];
}

}  // namespace
