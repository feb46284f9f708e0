// Bad controller files: the scene that uses one does not load, with one message naming the
// file, the line and the place in it. Bad calls at run time are logged once and change nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/anim/AnimTestKinds.h"

namespace {

// One malformed controller and the error it must give. SceneDoesNotLoad writes `controller` as
// Test.json, loads a scene that uses it and looks in the error for the file, the line and the
// message.
struct FileCase {
  const char* name;
  const char* controller;
  const char* message;  // the error holds "Test.json:LINE: " followed by this
  int line;
};

// Most cases break the line just before the faulty part, so that a reader reporting the start of
// the file would fail them. Clip faults are paired with an empty "layers" list to keep that
// required key present.
const FileCase kFileCases[] = {
    {"syntax", "{\n  \"layers\": [\n  }", "", 3},
    {"no layers", "{\n  \"parameters\": []\n}", "missing \"layers\"", 1},
    {"unknown key", "{\n  \"layers\": [],\n  \"speed\": 2\n}", "speed: unknown key of animator controller", 3},
    {"unknown state in a transition",
     "{\"layers\": [{\"name\": \"L\", \"states\": [\n  {\"name\": \"A\", \"transitions\": [{\"to\": \"B\", \"exitTime\": 1}]}]}]}",
     "layers[0].states[0].transitions[0].to: no state \"B\" in layer \"L\"", 2},
    {"unknown parameter in a condition",
     "{\"layers\": [{\"name\": \"L\", \"states\": [{\"name\": \"A\", \"transitions\": [\n  {\"to\": \"A\", \"conditions\": [{\"parameter\": \"Go\"}]}]}]}]}",
     "conditions[0].parameter: no parameter \"Go\"", 2},
    {"number mode on a bool",
     "{\"parameters\": [{\"name\": \"B\", \"type\": \"bool\"}], \"layers\": [{\"name\": \"L\", \"states\": [{\"name\": \"A\", \"transitions\": [\n"
     "  {\"to\": \"A\", \"conditions\": [{\"parameter\": \"B\", \"mode\": \">\", \"value\": 1}]}]}]}]}",
     "mode: mode \">\" does not apply to parameter \"B\"", 2},
    {"a transition that would always fire",
     "{\"layers\": [{\"name\": \"L\", \"states\": [{\"name\": \"A\", \"transitions\": [\n  {\"to\": \"A\"}]}]}]}",
     "transitions[0]: a transition needs conditions or an exit time", 2},
    {"unknown clip", "{\"layers\": [{\"name\": \"L\", \"states\": [\n  {\"name\": \"A\", \"clip\": \"Run\"}]}]}", "states[0].clip: no clip \"Run\"", 2},
    {"unknown component kind", "{\"clips\": {\"C\": {\"tracks\": [\n  {\"component\": \"Nope\", \"field\": \"x\", \"keys\": [[0, 1]]}]}}, \"layers\": []}",
     "clips.C.tracks[0].component: unknown component kind \"Nope\"", 2},
    {"unknown field", "{\"clips\": {\"C\": {\"tracks\": [\n  {\"component\": \"TAnimBar\", \"field\": \"fil\", \"keys\": [[0, 1]]}]}}, \"layers\": []}",
     "tracks[0].field: unknown field \"fil\" of TAnimBar", 2},
    {"bad channel", "{\"clips\": {\"C\": {\"tracks\": [\n  {\"component\": \"TAnimBar\", \"field\": \"tint.x\", \"keys\": [[0, 1]]}]}}, \"layers\": []}",
     "tracks[0].field: no channel \"x\" of \"tint\"", 2},
    {"keys going backwards", "{\"clips\": {\"C\": {\"tracks\": [{\"property\": \"position.x\", \"keys\": [[1, 0],\n  [0.5, 1]]}]}}, \"layers\": []}",
     "tracks[0].keys[1][0]: key times go backwards", 2},
    {"bad key value", "{\"clips\": {\"C\": {\"tracks\": [{\"property\": \"position\", \"keys\": [\n  [0, [1, 2]]]}]}}, \"layers\": []}",
     "tracks[0].keys[0][1]: expected an array of 3 numbers, got 2", 2},
    {"motion parameter on a clip without a recorded motion",
     "{\"parameters\": [{\"name\": \"G\", \"type\": \"float\"}], \"clips\": {\"C\": {\"length\": 1}}, \"layers\": [{\"name\": \"L\", \"states\": [\n"
     "  {\"name\": \"A\", \"clip\": \"C\", \"motionParameter\": \"G\"}]}]}",
     "states[0].motionParameter: the state's clip records no groundSpeed or turnSpeed", 2},
    {"a clip moving and turning at once", "{\"clips\": {\"C\": {\"groundSpeed\": 2,\n  \"turnSpeed\": 90}}, \"layers\": []}",
     "clips.C: a clip records either its ground speed or its turn speed, not both", 1},
    {"a foot's stance out of the clip", "{\"clips\": {\"C\": {\"feet\": [\n  {\"path\": \"Leg/Foot\", \"stance\": [0.5, 1.5]}]}}, \"layers\": []}",
     "clips.C.feet[0].stance: a stance is [down, up], two different normalized times in 0..1", 2},
    {"unknown state behaviour", "{\"layers\": [{\"name\": \"L\", \"states\": [{\"name\": \"A\", \"behaviours\": [\n  {\"type\": \"Nope\"}]}]}]}",
     "behaviours[0].type: unknown state behaviour \"Nope\"", 2},
    {"bad behaviour field", "{\"layers\": [{\"name\": \"L\", \"states\": [{\"name\": \"A\", \"behaviours\": [\n  {\"type\": \"TAnimLog\", \"label\": 3}]}]}]}",
     "behaviours[0].label: expected string, got number 3", 2},
};

// Carries only the parameter. The plain TESTs below share the name but not the fixture, and the
// instantiated cases run under "Animator/ControllerFiles", so a filter on "ControllerFiles.*"
// picks only the plain ones.
class ControllerFiles : public testing::TestWithParam<FileCase> {};

TEST_P(ControllerFiles, SceneDoesNotLoad) {
  // Must exist before the load, or the line counted at the end would be missed.
  test::LogCapture log;
  test::TempDir dir;
  animtest::AnimWorld::writeContent(dir, GetParam().controller, animtest::AnimWorld::actorScene(""));
  eng::SimulationOptions o;
  o.content = dir.path();
  eng::Simulation sim(o);
  std::string error;
  ASSERT_FALSE(sim.load("anim", &error));
  const std::size_t at = error.find("Test.json:" + std::to_string(GetParam().line) + ": ");
  // Fatal, because the next search starts from this position.
  ASSERT_NE(at, std::string::npos) << error;
  // Messages may give just the tail of the path: "conditions[0].parameter: ..." matches behind its
  // "layers[0]..." prefix, as the text need not follow the line number directly.
  EXPECT_NE(error.find(GetParam().message, at), std::string::npos) << error;
  EXPECT_NE(error.find("Animator.controller"), std::string::npos) << error;
  // A failed load leaves no objects behind, not even those that have nothing to do with the
  // animator.
  EXPECT_TRUE(sim.scene().roots().empty());
  const auto& lines = log.lines();
  // Counts only lines that mention the file, so other log output does not matter, but the same
  // fault reported twice fails.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("Test.json") != std::string::npos; }), 1)
      << log.joined();
}

// gtest accepts only letters, digits and underscores in these names and needs them unique, so case
// names must differ in more than punctuation.
INSTANTIATE_TEST_SUITE_P(Animator, ControllerFiles, testing::ValuesIn(kFileCases), [](const auto& info) {
  std::string n = info.param.name;
  // The cast matters: isalnum is undefined for a negative char.
  for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
});

TEST(ControllerFiles, MissingOrUnsafeName) {
  for (const char* name : {"Nowhere", "../scenes/anim"}) {
    // A fresh folder for each name, given the scene alone: there is no controller file in it for
    // either name to find.
    test::TempDir dir;
    dir.write("scenes/anim.json", animtest::AnimWorld::actorScene("", name));
    eng::SimulationOptions o;
    o.content = dir.path();
    eng::Simulation sim(o);
    std::string error;
    EXPECT_FALSE(sim.load("anim", &error));
    EXPECT_NE(error.find("animator controller"), std::string::npos) << error;
  }
}

TEST(ControllerFiles, BadCallsAreLoggedOnce) {
  animtest::AnimWorld w(R"({"parameters": [{"name": "On", "type": "bool"}],
                            "layers": [{"name": "L", "states": [{"name": "A"}]}]})");
  // Made after the world, so whatever loading logs is not counted below.
  test::LogCapture log;
  eng::Animator& a = w.animator();
  // Eight calls a pass, 24 in all, may log three lines: one each for "Nope", "On" and "Nowhere".
  for (int i = 0; i < 3; ++i) {
    a.setFloat("Nope", 1);
    a.setFloat("On", 1);  // of another type
    a.play("Nowhere");
    // By id: the look-ups say the same once, and a bad id changes nothing.
    EXPECT_EQ(a.floatId("Nope"), -1);
    EXPECT_EQ(a.floatId("On"), -1);
    // The id a failed look-up returns, so callers may pass it on unchecked.
    a.setFloat(-1, 1);
    a.setFloat(0, 1);  // "On"'s place, a bool
    // Past the end of a table of one parameter.
    a.setFloat(7, 1);
  }
  EXPECT_FALSE(a.getBool("On"));
  EXPECT_TRUE(a.isInState(0, "A"));
  EXPECT_EQ(log.lines().size(), 3u) << log.joined();
  // Play's callbacks wait for the next update, so stepping shows that the refused calls left no
  // switch pending.
  w.step(2);
  EXPECT_TRUE(a.isInState(0, "A"));
}

}  // namespace
