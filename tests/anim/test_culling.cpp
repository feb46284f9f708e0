// An animator with cullingMode "cullTransforms" leaves its position, rotation and scale tracks
// unwritten while it is out of the camera's view, and everything else (states, events, field
// tracks) runs on; back in view it is posed at once, where the clip is by then.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/ViewHint.h"
#include "tests/anim/AnimTestKinds.h"

namespace {

using eng::vec3;

// A 1 s loop moving Body along x, filling the bar and pinging at 0.5 s.
constexpr const char* kCullingController = R"({"clips": {"C": {"length": 1, "events": [{"time": 0.5, "method": "AE_Ping"}], "tracks": [
    {"path": "Body", "property": "position", "keys": [[0, [0, 0, 0]], [1, [1, 0, 0]]]},
    {"path": "Body", "component": "TAnimBar", "field": "fill", "keys": [[0, 0], [1, 1]]}]}},
  "layers": [{"name": "L", "states": [{"name": "S", "clip": "C", "loop": true}]}]})";

struct HintReset {
  ~HintReset() { eng::viewHint().clear(); }
};

}  // namespace

TEST(AnimatorCulling, OutOfViewTheTransformsWaitAndTheRestGoesOn) {
  HintReset reset;
  animtest::AnimWorld w(kCullingController, R"("cullingMode": "cullTransforms", "cullRadius": 2)", 0.1f);
  eng::Transform& body = w.find("Actor/Body").transform();
  const auto& bar = w.get<animtest::TAnimBar>("Actor/Body");

  // The camera 200 m off, looking away from the actor (at the origin).
  eng::viewHint().set({0, 2, 200}, {0, 0, 1}, 60);
  animtest::calls().clear();
  w.step(3);  // 0.3 s
  EXPECT_TRUE(w.animator().isCulled());
  EXPECT_EQ(body.localPosition(), vec3(0)) << "out of view the part is not moved";
  EXPECT_NEAR(bar.fill, 0.3f, 1e-3f) << "field tracks are written all the same";
  w.step(3);
  EXPECT_EQ(animtest::calls(), std::vector<std::string>{"AE_Ping"}) << "events fire all the same";

  // Turned towards it: posed at the next update, where the clip is by then.
  eng::viewHint().set({0, 2, 200}, {0, 0, -1}, 60);
  w.step(1);  // 0.7 s
  EXPECT_FALSE(w.animator().isCulled());
  EXPECT_NEAR(body.localPosition().x, 0.7f, 1e-3f);
}

TEST(AnimatorCulling, TheViewHintCountsWhatMayShow) {
  HintReset reset;
  eng::ViewHint& h = eng::viewHint();
  h.clear();
  EXPECT_TRUE(h.mayShow({0, 0, -500}, 1)) << "without a camera everything may show";
  h.set({0, 0, 0}, {0, 0, 1}, 60);
  struct Case {
    const char* what;
    vec3 at;
    float radius;
    bool shows;
  };
  const Case cases[] = {
      {"straight ahead, far", {0, 0, 400}, 1, true},
      {"at the edge of a 21:9 picture", {300, 0, 220}, 1, true},
      {"well to the side, far", {400, 0, 0}, 1, false},
      {"behind, far", {0, 0, -300}, 3, false},
      {"behind, near enough to shade the view", {0, 0, -9}, 2, true},
      {"beside the eye", {1, 0, 0}, 0.5f, true},
      {"a big thing whose edge reaches into the view", {300, 0, 80}, 250, true},
  };
  for (const Case& c : cases) EXPECT_EQ(h.mayShow(c.at, c.radius), c.shows) << c.what;
}

TEST(AnimatorCulling, ByDefaultAnAnimatorPosesInViewOrNot) {
  HintReset reset;
  animtest::AnimWorld w(kCullingController, "", 0.1f);
  eng::viewHint().set({0, 2, 200}, {0, 0, 1}, 60);
  w.step(3);
  EXPECT_FALSE(w.animator().isCulled());
  EXPECT_NEAR(w.find("Actor/Body").transform().localPosition().x, 0.3f, 1e-3f);
}

TEST(AnimatorCulling, AnAnimatorOfPosesOnlyKeepsItsStatesAndEventsOutOfView) {
  // Nothing but part poses to write: out of view its clips are not even read.
  constexpr const char* kPoses = R"({"clips": {"C": {"length": 1, "events": [{"time": 0.5, "method": "AE_Ping"}], "tracks": [
      {"path": "Body", "property": "position", "keys": [[0, [0, 0, 0]], [1, [1, 0, 0]]]}]}},
    "layers": [{"name": "L", "states": [{"name": "S", "clip": "C", "loop": true}]}]})";
  HintReset reset;
  animtest::AnimWorld w(kPoses, R"("cullingMode": "cullTransforms", "cullRadius": 2)", 0.1f);
  eng::Transform& body = w.find("Actor/Body").transform();
  eng::viewHint().set({0, 2, 200}, {0, 0, 1}, 60);
  animtest::calls().clear();
  w.step(6);  // 0.6 s
  EXPECT_TRUE(w.animator().isCulled());
  EXPECT_EQ(body.localPosition(), vec3(0));
  EXPECT_EQ(animtest::calls(), std::vector<std::string>{"AE_Ping"});
  EXPECT_NEAR(w.animator().currentState(0).normalizedTime, 0.6f, 1e-3f);
  eng::viewHint().set({0, 2, 200}, {0, 0, -1}, 60);
  w.step(1);  // 0.7 s
  EXPECT_FALSE(w.animator().isCulled());
  EXPECT_NEAR(body.localPosition().x, 0.7f, 1e-3f);
}

TEST(AnimatorCulling, AnAnimatorOnAReducedRateMakesUpTheTimeItSkipped) {
  HintReset reset;
  animtest::AnimWorld w(kCullingController, "", 0.1f);
  w.animator().setUpdateRate(4, 0);
  animtest::calls().clear();
  w.step(1);  // 0.1 s, at full rate still: a rate holds from the next frame
  EXPECT_EQ(w.animator().updateEvery(), 4);
  int stepped = 0;
  for (int i = 0; i < 8; ++i) {  // to 0.9 s
    const float before = w.animator().currentState(0).normalizedTime;
    w.step(1);
    const float now = w.animator().currentState(0).normalizedTime;
    if (now == before) continue;
    ++stepped;
    EXPECT_NEAR(now, 0.2f + 0.1f * float(i), 1e-3f) << "stepped on to the time of its frame";
  }
  EXPECT_EQ(stepped, 2) << "on one frame in four";
  w.step(7);  // 1.6 s
  w.animator().setUpdateRate(1);
  w.step(1);  // 1.7 s: what it skipped made up at once
  EXPECT_EQ(animtest::calls(), (std::vector<std::string>{"AE_Ping", "AE_Ping"})) << "every event on its way";
  EXPECT_NEAR(w.animator().currentState(0).normalizedTime, 1.7f, 1e-3f);
  EXPECT_NEAR(w.find("Actor/Body").transform().localPosition().x, 0.7f, 1e-3f) << "posed where a full-rate one is";
  EXPECT_NEAR(w.get<animtest::TAnimBar>("Actor/Body").fill, 0.7f, 1e-3f);
}
