// Clip tracks: transform properties of descendants, reflected fields and their channels,
// linear and step keys, and the crossfade of a transition.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/GameObject.h"
#include "tests/anim/AnimTestKinds.h"

namespace {

using animtest::TAnimBar;

// One track and what it must have written after `seconds`. Sample wraps the track in a controller,
// steps the world that far and hands it to `check`.
struct TrackCase {
  const char* name;
  const char* track;  // one track of a 1 s clip that plays once
  float seconds;
  std::function<void(animtest::AnimWorld&)> check;
};

// Spares the checks below the `template` keyword: they are generic lambdas, where a direct call of
// get<T> on `w` needs it.
TAnimBar& bodyBar(animtest::AnimWorld& w) { return w.get<TAnimBar>("Actor/Body"); }

// Linear cases are read part way between two keys, where the result differs from both: at 0.5 s a
// track from 0 to 2 gives 1. Step, flag and active cases are read 0.1 s off a key, so a rounding
// error in the clock cannot change which key holds.
const TrackCase kTrackCases[] = {
    {"position of a child, linear", R"({"path": "Body", "property": "position", "keys": [[0, [0, 0, 0]], [1, [2, 4, 0]]]})", 0.5f,
     [](auto& w) {
       const eng::vec3 p = w.find("Actor/Body").transform().localPosition();
       EXPECT_NEAR(p.x, 1, 1e-4);
       EXPECT_NEAR(p.y, 2, 1e-4);
     }},
    {"one channel leaves the others", R"({"path": "Body", "property": "scale.y", "keys": [[0, 1], [1, 3]]})", 0.5f,
     [](auto& w) {
       const eng::vec3 s = w.find("Actor/Body").transform().localScale();
       EXPECT_NEAR(s.y, 2, 1e-4);
       // Exact, since no track writes x: it keeps the scale the scene gave it.
       EXPECT_EQ(s.x, 1);
     }},
    {"rotation in Euler degrees", R"({"path": "Body", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 180, 0]]]})", 0.5f,
     [](auto& w) { EXPECT_NEAR(w.find("Actor/Body").transform().localEulerAngles().y, 90, 1e-2); }},
    {"active of a grandchild", R"({"path": "Body/Light", "property": "active", "keys": [[0, true], [0.5, false]]})", 0.6f,
     [](auto& w) { EXPECT_FALSE(w.find("Actor/Body/Light").activeSelf()); }},
    {"a float field, step keys", R"({"path": "Body", "component": "TAnimBar", "field": "fill", "interpolation": "step", "keys": [[0, 0.1], [0.5, 1]]})",
     0.4f, [](auto& w) { EXPECT_FLOAT_EQ(bodyBar(w).fill, 0.1f); }},
    {"a float field on the animator's own object", R"({"component": "TAnimBar", "field": "fill", "keys": [[0, 0], [1, 1]]})", 0.25f,
     [](auto& w) {
       EXPECT_NEAR(w.template get<TAnimBar>("Actor").fill, 0.25f, 1e-4);
       // A track without a path is for the animator's own object. Body has a bar of the same kind,
       // which must stay untouched.
       EXPECT_EQ(bodyBar(w).fill, 0);
     }},
    {"a colour's alpha", R"({"path": "Body", "component": "TAnimBar", "field": "tint.a", "keys": [[0, 0], [1, 1]]})", 0.5f,
     [](auto& w) {
       EXPECT_NEAR(bodyBar(w).tint.a, 0.5f, 1e-4);
       // The default red of TAnimBar: animating one channel must not reset the rest of the colour.
       EXPECT_FLOAT_EQ(bodyBar(w).tint.r, 0.2f);
     }},
    {"a whole colour from hex", R"({"path": "Body", "component": "TAnimBar", "field": "tint", "keys": [[0, "#000000"], [1, "#FF0000FF"]]})", 0.5f,
     [](auto& w) {
       // Red goes from 00 to FF, that is 0 to 1, so halfway is 0.5. The first key leaves out the
       // alpha digits, which the format allows.
       EXPECT_NEAR(bodyBar(w).tint.r, 0.5f, 1e-4);
       EXPECT_FLOAT_EQ(bodyBar(w).tint.g, 0);
     }},
    {"a flag holds each key", R"({"path": "Body", "component": "TAnimBar", "field": "lit", "keys": [[0, false], [0.3, true]]})", 0.4f,
     [](auto& w) { EXPECT_TRUE(bodyBar(w).lit); }},
    {"a whole number rounds", R"({"path": "Body", "component": "TAnimBar", "field": "count", "keys": [[0, 0], [1, 100]]})", 0.5f,
     [](auto& w) { EXPECT_EQ(bodyBar(w).count, 50); }},
    {"past the end holds the last key", R"({"path": "Body", "property": "position.z", "keys": [[0, 0], [1, 5]]})", 1.5f,
     [](auto& w) { EXPECT_EQ(w.find("Actor/Body").transform().localPosition().z, 5); }},
};

class Tracks : public testing::TestWithParam<TrackCase> {};

TEST_P(Tracks, Sample) {
  // The state has no "loop", which the case read at 1.5 s relies on: a looping clip would be back
  // at its middle.
  const std::string controller = std::string(R"({"clips": {"C": {"length": 1, "tracks": [)") + GetParam().track +
                                 R"(]}}, "layers": [{"name": "L", "states": [{"name": "S", "clip": "C"}]}]})";
  animtest::AnimWorld w(controller, "", 0.05f);
  // Adding 0.5 rounds to the nearest frame, as the float quotient may fall just short of a whole
  // number and the cast would drop a frame: 0.4 s must give 8 steps. The 0.05 has to match the
  // world's step above.
  w.step(int(GetParam().seconds / 0.05f + 0.5f));
  GetParam().check(w);
}

INSTANTIATE_TEST_SUITE_P(Animator, Tracks, testing::ValuesIn(kTrackCases), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
});

// A crossfade blends transform tracks by its progress; a later layer overrides an earlier
// one on what both animate.
TEST(Tracks, CrossfadeAndLayers) {
  // Every clip has a single key and so a constant pose: any value between 0 and 10 on Body comes
  // from the crossfade alone. The layer names mean nothing to the outcome; "Under" wins because it
  // is listed last.
  const char* controller = R"({
    "parameters": [{"name": "Go", "type": "trigger"}],
    "clips": {
      "Left": {"tracks": [{"path": "Body", "property": "position.x", "keys": [[0, 0]]},
                          {"path": "Body", "property": "rotation", "keys": [[0, [0, 0, 0]]]}]},
      "Right": {"tracks": [{"path": "Body", "property": "position.x", "keys": [[0, 10]]},
                           {"path": "Body", "property": "rotation", "keys": [[0, [0, 90, 0]]]}]},
      "High": {"tracks": [{"path": "Body/Light", "property": "position.y", "keys": [[0, 3]]}]},
      "Low": {"tracks": [{"path": "Body/Light", "property": "position.y", "keys": [[0, -3]]}]}
    },
    "layers": [
      {"name": "Base", "states": [
        {"name": "Left", "clip": "Left", "loop": true, "transitions": [{"to": "Right", "duration": 0.4, "conditions": [{"parameter": "Go"}]}]},
        {"name": "Right", "clip": "Right", "loop": true}]},
      {"name": "Over", "states": [{"name": "Low", "clip": "Low"}]},
      {"name": "Under", "states": [{"name": "High", "clip": "High"}]}
    ]
  })";
  animtest::AnimWorld w(controller, "", 0.05f);
  // Settles in "Left" first, so that the trigger starts a transition from a state already playing.
  w.step();
  w.animator().setTrigger("Go");
  w.step();  // the crossfade begins: 0 of 0.4 s
  w.step(2);
  // Fatal, as the blended values below hold only during the crossfade.
  ASSERT_TRUE(w.animator().isInTransition(0));
  eng::Transform& body = w.find("Actor/Body").transform();
  // Two frames of 0.05 s are 0.1 of 0.4 s, a weight of 0.25: 0.25 * 10 = 2.5, and below 0.25 * 90
  // = 22.5 degrees.
  EXPECT_NEAR(body.localPosition().x, 2.5f, 1e-3);
  EXPECT_NEAR(body.localEulerAngles().y, 22.5f, 1e-2);
  // 0.1 s plus 8 * 0.05 s makes 0.5 s, with two frames to spare.
  w.step(8);  // past the 0.4 s
  EXPECT_FALSE(w.animator().isInTransition(0));
  EXPECT_TRUE(w.animator().isInState(0, "Right"));
  EXPECT_NEAR(body.localPosition().x, 10, 1e-4);
  // Exactly 3, not a mix with the -3 of the layer before: layers replace, they do not blend here.
  EXPECT_EQ(w.find("Actor/Body/Light").transform().localPosition().y, 3);  // the last layer wins
}

}  // namespace
