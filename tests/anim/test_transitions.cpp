// Parameters and transitions, as a table: each case drives one controller with parameter
// changes and frames, and checks the state (and the triggers) where it says so.
#include <gtest/gtest.h>

#include <cctype>

#include "tests/anim/AnimTestKinds.h"

namespace {

// Walk loops (1 s); Jump plays once (0.5 s) and returns by exit time; Jump and Special are
// reached from any state; Wave only from Idle, so its trigger waits there.
const char* kTransitionsController = R"({
  "parameters": [
    {"name": "Moving", "type": "bool"}, {"name": "Tired", "type": "bool"},
    {"name": "Speed", "type": "float", "default": 1}, {"name": "JumpSpeed", "type": "float", "default": 1},
    {"name": "Mode", "type": "int"},
    {"name": "Jump", "type": "trigger"}, {"name": "Wave", "type": "trigger"}
  ],
  "clips": { "Step": {"length": 1}, "Hop": {"length": 0.5} },
  "layers": [{
    "name": "Base", "default": "Idle",
    "anyState": [
      {"to": "Jump", "conditions": [{"parameter": "Jump"}]},
      {"to": "Special", "conditions": [{"parameter": "Mode", "mode": "==", "value": 2}]}
    ],
    "states": [
      {"name": "Idle", "transitions": [
        {"to": "Walk", "conditions": [{"parameter": "Moving", "mode": "true"}]},
        {"to": "Wave", "conditions": [{"parameter": "Wave"}]}]},
      {"name": "Walk", "clip": "Step", "loop": true, "transitions": [
        {"to": "Idle", "conditions": [{"parameter": "Moving", "mode": "false"}]},
        {"to": "Run", "conditions": [{"parameter": "Speed", "mode": ">", "value": 1.5}]},
        {"to": "Rest", "exitTime": 0.5, "conditions": [{"parameter": "Tired"}]}]},
      {"name": "Run", "clip": "Step", "loop": true, "transitions": [
        {"to": "Walk", "conditions": [{"parameter": "Speed", "mode": "<", "value": 1.5}]}]},
      {"name": "Jump", "clip": "Hop", "speedParameter": "JumpSpeed", "transitions": [{"to": "Idle", "exitTime": 1}]},
      {"name": "Special", "transitions": [{"to": "Idle", "conditions": [{"parameter": "Mode", "mode": "!=", "value": 2}]}]},
      {"name": "Wave", "transitions": [{"to": "Idle", "exitTime": 1}]},
      {"name": "Rest"}
    ]
  }]
})";

// One step of a scripted case. The builders below fill it and the test's switch interprets it, so
// a new kind needs a value here, a builder and a branch in that switch. Steps that need no number
// leave value at its default through the shorter initialiser, as trigger("Jump") does.
struct Op {
  // Bool to Speed act on the animator at once, Frames lets time pass, and the two Expect kinds
  // only check.
  enum Kind { Bool, Float, Int, Trigger, Play, Speed, Frames, Expect, ExpectTrigger } kind;
  // A parameter name, or a state name for Play and Expect; Speed and Frames pass an empty one and
  // do not read it.
  const char* name = "";
  // Carries every kind of argument as a float: a bool as 1 or 0, an int or a frame count cast
  // there and back. Small whole numbers survive that exactly.
  float value = 0;
};
Op setBool(const char* n, bool v) { return {Op::Bool, n, v ? 1.f : 0.f}; }
Op setFloat(const char* n, float v) { return {Op::Float, n, v}; }
Op setInt(const char* n, int v) { return {Op::Int, n, float(v)}; }
Op trigger(const char* n) { return {Op::Trigger, n}; }
Op play(const char* n) { return {Op::Play, n}; }
Op speed(float v) { return {Op::Speed, "", v}; }
Op frames(int n) { return {Op::Frames, "", float(n)}; }
Op expect(const char* state) { return {Op::Expect, state}; }
// The flag is compared with what the trigger reads at this point of the case: set, or already
// consumed.
Op expectTrigger(const char* n, bool set) { return {Op::ExpectTrigger, n, set ? 1.f : 0.f}; }

// The ops run strictly in order on one controller, so each Expect sees the effect of everything
// before it.
struct TransitionCase {
  // Also becomes the test's name once punctuation is replaced, so two names must differ in more
  // than their punctuation: gtest refuses duplicates.
  const char* name;
  std::vector<Op> ops;
};

// Frames are 0.02 s; one transition per layer and frame.
const TransitionCase kTransitionCases[] = {
    {"starts in the default state", {expect("Idle"), frames(3), expect("Idle")}},
    {"bool true and back", {setBool("Moving", true), frames(1), expect("Walk"), setBool("Moving", false), frames(1), expect("Idle")}},
    {"one transition a frame", {setBool("Moving", true), setFloat("Speed", 2), frames(1), expect("Walk"), frames(1), expect("Run")}},
    {"float at the threshold is not greater", {setBool("Moving", true), setFloat("Speed", 1.5f), frames(5), expect("Walk")}},
    {"float less", {setBool("Moving", true), setFloat("Speed", 2), frames(2), expect("Run"), setFloat("Speed", 1), frames(1), expect("Walk")}},
    {"int equals and not equal", {setInt("Mode", 2), frames(1), expect("Special"), setInt("Mode", 3), frames(1), expect("Idle")}},
    {"trigger from any state is consumed", {setBool("Moving", true), frames(1), trigger("Jump"), expectTrigger("Jump", true), frames(1),
                                            expect("Jump"), expectTrigger("Jump", false)}},
    {"any state goes before the state's own", {setBool("Moving", true), frames(1), setBool("Moving", false), trigger("Jump"), frames(1), expect("Jump")}},
    {"exit time returns at the clip's end", {trigger("Jump"), frames(1), expect("Jump"), frames(20), expect("Jump"), frames(10), expect("Idle")}},
    {"speed parameter scales the state", {setFloat("JumpSpeed", 2), trigger("Jump"), frames(1), frames(15), expect("Idle")}},
    {"playback speed 0 holds time, not transitions", {speed(0), trigger("Jump"), frames(1), expect("Jump"), frames(40), expect("Jump")}},
    {"a trigger waits while no transition can use it",
     {trigger("Jump"), frames(1), trigger("Jump"), frames(1), expect("Jump"), expectTrigger("Jump", true), frames(30), expect("Jump"),
      expectTrigger("Jump", false)}},
    {"an unused trigger stays set", {setBool("Moving", true), frames(1), trigger("Wave"), frames(2), expect("Walk"), expectTrigger("Wave", true),
                                     setBool("Moving", false), frames(1), expect("Idle"), frames(1), expect("Wave")}},
    {"looping exit time waits for the next pass",
     {setBool("Moving", true), frames(1), frames(35), setBool("Tired", true), frames(31), expect("Walk"), frames(15), expect("Rest")}},
    {"play by name is at once", {play("Run"), expect("Run"), setFloat("Speed", 2), frames(3), expect("Run")}},
};

// Holds no state; each case builds its own world in the test body, so parameters and triggers
// cannot leak between cases.
class Transitions : public testing::TestWithParam<TransitionCase> {};

// Plays one row of the table. Take the looping exit time: Walk has run 35 frames, 0.7 s, when
// Tired is set, so the 0.5 mark of this pass is behind it. After 31 more frames, about 1.32 s, it
// must still walk; 15 more bring it past 1.5 s, the mark of the second pass, and Rest is reached.
// The checks do not abort, so later steps still run after a failure.
TEST_P(Transitions, Table) {
  animtest::AnimWorld w(kTransitionsController);
  eng::Animator& a = w.animator();
  // Counted from 1 and raised before each op, so a failure message gives the position in the row's
  // list.
  int step = 0;
  for (const Op& op : GetParam().ops) {
    ++step;
    switch (op.kind) {
      case Op::Bool: a.setBool(op.name, op.value != 0); break;
      case Op::Float: a.setFloat(op.name, op.value); break;
      case Op::Int: a.setInteger(op.name, int(op.value)); break;
      case Op::Trigger: a.setTrigger(op.name); break;
      case Op::Play: a.play(op.name); break;
      case Op::Speed: a.speed = op.value; break;
      case Op::Frames: w.step(int(op.value)); break;
      case Op::Expect:
        // Layer 0 is the controller's only layer. The message adds the state really reached, which
        // a plain true or false would hide.
        EXPECT_TRUE(a.isInState(0, op.name)) << "op " << step << ": in \"" << a.currentState(0).name << "\", expected \"" << op.name << "\"";
        break;
      // Reading a trigger must not consume it: one row checks that Jump is set and then expects
      // the next frame to take the transition.
      case Op::ExpectTrigger: EXPECT_EQ(a.getBool(op.name), op.value != 0) << "op " << step << ": trigger " << op.name; break;
    }
  }
}

// gtest accepts only letters, digits and underscores in a test name, so "float less" becomes
// float_less. Without this function the cases would be listed by index.
INSTANTIATE_TEST_SUITE_P(Animator, Transitions, testing::ValuesIn(kTransitionCases), [](const auto& info) {
  std::string n = info.param.name;
  // The cast matters because isalnum is undefined for a negative char other than EOF.
  for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
});

}  // namespace
