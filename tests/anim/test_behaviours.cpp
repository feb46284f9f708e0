// State behaviours: made per animator from the file's field values, and called in a fixed
// order around instant transitions, crossfades and play by name.
#include <gtest/gtest.h>

#include "tests/anim/AnimTestKinds.h"

namespace {

using animtest::calls;
using Log = std::vector<std::string>;

const char* kBehavioursController = R"({
  "parameters": [{"name": "Go", "type": "trigger"}, {"name": "Fade", "type": "trigger"}],
  "layers": [{"name": "Base", "states": [
    {"name": "A", "behaviours": [{"type": "TAnimLog", "label": "first"}, {"type": "TAnimLog", "label": "second"}],
     "transitions": [{"to": "B", "conditions": [{"parameter": "Go"}]}]},
    {"name": "B", "behaviours": [{"type": "TAnimLog", "label": "b"}],
     "transitions": [{"to": "C", "duration": 0.1, "conditions": [{"parameter": "Fade"}]}]},
    {"name": "C", "behaviours": [{"type": "TAnimLog", "label": "c"}]}
  ]}]
})";

Log take() {
  Log l;
  l.swap(calls());
  return l;
}

TEST(StateBehaviours, CallbackOrder) {
  animtest::AnimWorld w(kBehavioursController);
  eng::Animator& a = w.animator();

  w.step();
  EXPECT_EQ(take(), (Log{"first(A).enter", "second(A).enter", "first(A).update", "second(A).update"}));

  // An instant transition: the old state's exits, the new one's enter, then its update.
  a.setTrigger("Go");
  w.step();
  EXPECT_EQ(take(), (Log{"first(A).exit", "second(A).exit", "b(B).enter", "b(B).update"}));

  // A crossfade enters the destination at once, updates both while it runs and leaves the
  // source when it ends.
  a.setTrigger("Fade");
  w.step();
  EXPECT_EQ(take(), (Log{"c(C).enter", "b(B).update", "c(C).update"}));
  int frames = 0;
  while (a.isInTransition(0) && frames < 20) {
    w.step();
    ++frames;
  }
  EXPECT_GE(frames, 4);
  Log fade = take();
  ASSERT_GE(fade.size(), 2u);
  EXPECT_EQ(Log(fade.end() - 2, fade.end()), (Log{"b(B).exit", "c(C).update"}));
  for (std::size_t i = 0; i + 2 < fade.size(); i += 2) {
    EXPECT_EQ(Log(fade.begin() + long(i), fade.begin() + long(i) + 2), (Log{"b(B).update", "c(C).update"}));
  }
  EXPECT_TRUE(a.isInState(0, "C"));

  // Play by name switches at once; its callbacks run at the next update.
  a.play("A");
  EXPECT_TRUE(a.isInState(0, "A"));
  EXPECT_TRUE(take().empty());
  w.step();
  EXPECT_EQ(take(), (Log{"c(C).exit", "first(A).enter", "second(A).enter", "first(A).update", "second(A).update"}));
}

TEST(StateBehaviours, SwitchingOffForgetsStatesButNotParameters) {
  animtest::AnimWorld w(kBehavioursController);
  eng::Animator& a = w.animator();
  a.setTrigger("Go");
  w.step(2);
  ASSERT_TRUE(a.isInState(0, "B"));
  a.setTrigger("Fade");
  w.find("Actor").setActive(false);
  take();
  w.step();
  EXPECT_TRUE(take().empty());  // no callbacks while off, and no exit for being switched off
  w.find("Actor").setActive(true);
  EXPECT_TRUE(a.isInState(0, "A"));
  EXPECT_TRUE(a.getBool("Fade"));
  w.step();
  EXPECT_EQ(take(), (Log{"first(A).enter", "second(A).enter", "first(A).update", "second(A).update"}));
}

// The attack-relay pattern: entering a state sends a method to the animated object.
TEST(StateBehaviours, MessageFromAStateReachesTheObject) {
  animtest::AnimWorld w(R"({"layers": [{"name": "Base", "states": [
    {"name": "Bite", "behaviours": [{"type": "TAnimLog", "label": "relay", "sendOnEnter": "AE_Hit"}]}]}]})");
  w.step(3);
  EXPECT_EQ(take(), (Log{"relay(Bite).enter", "AE_Hit(2)", "relay(Bite).update", "relay(Bite).update", "relay(Bite).update"}));
  EXPECT_EQ(w.get<animtest::TAnimReceiver>("Actor").hits, 2);
}

}  // namespace
