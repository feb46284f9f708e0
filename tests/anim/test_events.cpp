// Animation events: a method by name with its argument on the animated object's components,
// once per pass over its time, also when one frame skips over several passes.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/anim/AnimTestKinds.h"

namespace {

using animtest::calls;
using Log = std::vector<std::string>;

// A 1 s loop: a ping at its start, hits at a quarter and a half, and a method nobody has.
const char* kEventsController = R"({
  "clips": {"Swing": {"length": 1, "events": [
    {"time": 0.5, "method": "AE_Hit", "arg": 7},
    {"time": 0, "method": "AE_Ping"},
    {"time": 0.25, "method": "AE_Hit", "arg": 3},
    {"time": 0.75, "method": "AE_Nobody"}]}},
  "layers": [{"name": "Base", "states": [{"name": "Swing", "clip": "Swing", "loop": true}]}]
})";

const Log kPass = {"AE_Ping", "AE_Hit(3)", "AE_Hit(7)"};

Log passes(int n, Log tail = {}) {
  Log l;
  for (int i = 0; i < n; ++i) l.insert(l.end(), kPass.begin(), kPass.end());
  l.insert(l.end(), tail.begin(), tail.end());
  return l;
}

struct EventCase {
  const char* name;
  float dt;
  int frames;
  Log expected;
};

const EventCase kEventCases[] = {
    {"small frames", 0.02f, 60, passes(1, {"AE_Ping"})},  // 1.2 s: the second pass has begun
    {"frames over several events", 0.6f, 3, passes(2)},    // (0, 0.6], (0.6, 1.2], (1.2, 1.8]
    {"one frame over several passes", 2.5f, 1, passes(3)}, // the events at 0, 1, 2 and 2.5 s
};

class Events : public testing::TestWithParam<EventCase> {};

TEST_P(Events, FireOncePerPass) {
  test::LogCapture log;
  animtest::AnimWorld w(kEventsController, "", GetParam().dt);
  w.step(GetParam().frames);
  EXPECT_EQ(calls(), GetParam().expected);
  int hits = 0;
  for (const std::string& c : GetParam().expected) hits += c == "AE_Hit(3)" ? 3 : c == "AE_Hit(7)" ? 7 : 0;
  EXPECT_EQ(w.get<animtest::TAnimReceiver>("Actor").hits, hits);
}

INSTANTIATE_TEST_SUITE_P(Animator, Events, testing::ValuesIn(kEventCases), [](const auto& info) {
  std::string n = info.param.name;
  std::replace(n.begin(), n.end(), ' ', '_');
  return n;
});

TEST(Events, MethodNobodyHasIsLoggedOnce) {
  test::LogCapture log;
  animtest::AnimWorld w(kEventsController);
  w.step(200);  // four passes
  const auto& lines = log.lines();
  const auto n = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("AE_Nobody") != std::string::npos; });
  EXPECT_EQ(n, 1) << log.joined();
  EXPECT_NE(log.joined().find("Actor"), std::string::npos);
  // TAnimBar has none of these methods: skipped without a word.
  EXPECT_EQ(log.joined().find("TAnimBar"), std::string::npos) << log.joined();
}

TEST(Events, ReversePlaybackFiresOnTheWayBack) {
  animtest::AnimWorld w(kEventsController, "\"speed\": -1");
  w.step(30);  // from 0 back to -0.6: the events at 0 (the start), 0.75 and 0.5
  EXPECT_EQ(calls(), (Log{"AE_Ping", "AE_Hit(7)"}));
}

}  // namespace
