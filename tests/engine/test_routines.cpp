// Timed routines and delayed calls: game time, real time, frames, conditions, nesting,
// the time scale, and stopping with the owner.
#include <gtest/gtest.h>

#include <array>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "tests/support/TestKinds.h"

namespace {

class TTimer : public eng::Component {
 public:
  int ticks = 0, realTicks = 0, frames = 0, after = 0, calls = 0;
  bool flag = false;
  std::string trace, lastArg;

  eng::Routine cr_Game(float seconds) {
    for (;;) {
      co_await eng::WaitSeconds{seconds};
      ++ticks;
    }
  }
  eng::Routine cr_Real() {
    for (;;) {
      co_await eng::WaitRealSeconds{0.1f};
      ++realTicks;
    }
  }
  eng::Routine cr_Frames() {
    for (;;) {
      co_await eng::NextFrame{};
      ++frames;
    }
  }
  eng::Routine cr_Until() {
    co_await eng::WaitUntil{[this] { return flag; }};
    ++after;
  }
  eng::Routine cr_Child() {
    trace += "c1 ";
    co_await eng::NextFrame{};
    trace += "c2 ";
  }
  eng::Routine cr_Parent() {
    trace += "p1 ";
    co_await cr_Child();
    trace += "p2 ";
    co_await cr_Child();
    trace += "p3";
  }
  eng::Routine cr_Throw() {
    co_await eng::NextFrame{};
    throw std::runtime_error("bad routine");
  }
  // A local whose destructor reads its owner: frames must go while the owner exists.
  struct Guard {
    TTimer* owner;
    ~Guard() { lastSeenFrames() = owner->frames; }
  };
  static int& lastSeenFrames() {
    static int n = -1;
    return n;
  }
  eng::Routine cr_Guarded() {
    Guard g{this};
    for (;;) {
      co_await eng::NextFrame{};
      ++frames;
    }
  }
  void Call() { ++calls; }
  void CallWith(std::string s) {
    ++calls;
    lastArg = s;
  }
};

TIDEMAW_COMPONENT(TTimer) {
  d.field("ticks", &TTimer::ticks);
  d.routine("cr_Game", &TTimer::cr_Game);
  d.routine("cr_Real", &TTimer::cr_Real);
  d.routine("cr_Frames", &TTimer::cr_Frames);
  d.routine("cr_Until", &TTimer::cr_Until);
  d.routine("cr_Parent", &TTimer::cr_Parent);
  d.routine("cr_Throw", &TTimer::cr_Throw);
  d.routine("cr_Guarded", &TTimer::cr_Guarded);
  d.method("Call", &TTimer::Call);
  d.method("CallWith", &TTimer::CallWith);
}

struct Fixture {
  eng::Simulation sim{test::options()};
  TTimer* timer = sim.scene().createObject("Clock")->addComponent<TTimer>();
};

}  // namespace

TEST(Routines, WaitsUnderTimeScale) {
  struct Case {
    float scale;
    int gameTicks, realTicks, frames;
  };
  // 50 frames of 0.02 s: 1 s of frame time, scaled for game time. A wait ends on the first
  // frame at or past its end, so at scale 2 (0.04 s a frame) each 0.1 s wait takes 3 frames.
  const Case cases[] = {{1, 10, 10, 50}, {0, 0, 10, 50}, {0.5f, 5, 10, 50}, {2, 16, 10, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE("time scale " + std::to_string(c.scale));
    Fixture f;
    eng::Time::setTimeScale(c.scale);
    f.timer->startRoutine("cr_Game", 0.1f);
    f.timer->startRoutine("cr_Real");
    f.timer->startRoutine("cr_Frames");
    f.sim.step(50);
    EXPECT_EQ(f.timer->ticks, c.gameTicks);
    EXPECT_EQ(f.timer->realTicks, c.realTicks);
    EXPECT_EQ(f.timer->frames, c.frames);
  }
}

TEST(Routines, AWaitEndsNoEarlierThanTheNextFrame) {
  Fixture f;
  f.timer->startRoutine("cr_Game", 0.f);
  EXPECT_EQ(f.timer->ticks, 0);
  f.sim.step(1);
  EXPECT_EQ(f.timer->ticks, 1);
  f.sim.step(1);
  EXPECT_EQ(f.timer->ticks, 2);
}

TEST(Routines, ConditionAndNestedRoutines) {
  Fixture f;
  f.timer->startRoutine("cr_Until");
  f.timer->startRoutine("cr_Parent");
  EXPECT_EQ(f.timer->trace, "p1 c1 ");
  f.sim.step(3);
  EXPECT_EQ(f.timer->after, 0);
  f.timer->flag = true;
  f.sim.step(1);
  EXPECT_EQ(f.timer->after, 1);
  EXPECT_EQ(f.timer->trace, "p1 c1 c2 p2 c1 c2 p3") << "the parent goes on in the frame its child ends";
  EXPECT_EQ(f.sim.scene().routines().count(), 0u);
}

TEST(Routines, StopWithTheOwner) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> stop;
    std::function<void(Fixture&)> resume;
  };
  const Case cases[] = {
      {"component disabled", [](Fixture& f) { f.timer->setEnabled(false); }, [](Fixture& f) { f.timer->setEnabled(true); }},
      {"object switched off", [](Fixture& f) { f.timer->gameObject()->setActive(false); },
       [](Fixture& f) { f.timer->gameObject()->setActive(true); }},
      {"parent switched off",
       [](Fixture& f) {
         eng::GameObject* p = f.sim.scene().createObject("Parent");
         f.timer->gameObject()->setParent(p);
         p->setActive(false);
       },
       [](Fixture& f) { f.timer->gameObject()->parent()->setActive(true); }},
      {"stopAllRoutines", [](Fixture& f) { f.timer->stopAllRoutines(); }, [](Fixture&) {}},
      {"stop by name", [](Fixture& f) { f.timer->stopRoutine("cr_Frames"); }, [](Fixture&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.timer->startRoutine("cr_Frames");
    f.sim.step(3);
    c.stop(f);
    f.sim.step(3);
    c.resume(f);
    f.sim.step(3);
    EXPECT_EQ(f.timer->frames, 3) << "a stopped routine is not resumed, even after the owner is back";
    EXPECT_EQ(f.sim.scene().routines().count(), 0u);
  }
}

TEST(Routines, StopByHandleLeavesTheOthers) {
  Fixture f;
  eng::RoutineId a = f.timer->startRoutine("cr_Frames");
  eng::RoutineId b = f.timer->startRoutine("cr_Frames");
  ASSERT_TRUE(a && b);
  f.sim.step(2);
  f.timer->stopRoutine(a);
  f.sim.step(2);
  EXPECT_EQ(f.timer->frames, 4 + 2);
  EXPECT_FALSE(f.sim.scene().routines().running(a));
  EXPECT_TRUE(f.sim.scene().routines().running(b));
}

TEST(Routines, DestroyedOwnerAndFailures) {
  Fixture f;
  eng::Simulation& sim = f.sim;
  TTimer* other = sim.scene().createObject("Other")->addComponent<TTimer>();
  other->startRoutine("cr_Frames");
  f.timer->startRoutine("cr_Throw");
  test::LogCapture cap;
  sim.step(2);
  EXPECT_EQ(other->frames, 2);
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_NE(cap.lines()[0].find("Clock: TTimer.cr_Throw failed: bad routine"), std::string::npos) << cap.lines()[0];
  sim.scene().destroy(other->gameObject());
  sim.step(2);
  EXPECT_EQ(sim.scene().routines().count(), 0u);
  // Unknown names and inactive owners start nothing.
  EXPECT_FALSE(f.timer->startRoutine("cr_Nope"));
  f.timer->setEnabled(false);
  EXPECT_FALSE(f.timer->startRoutine("cr_Frames"));
}

TEST(DelayedCalls, TimeScaleOwnerAndCancel) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> setup;
    int calls;  // after 1 s of frames
  };
  const Case cases[] = {
      {"once after 0.1 s", [](Fixture& f) { f.timer->invoke("Call", 0.1f); }, 1},
      {"repeating every 0.1 s", [](Fixture& f) { f.timer->invokeRepeating("Call", 0.1f, 0.1f); }, 10},
      {"repeating, paused", [](Fixture& f) {
         f.timer->invokeRepeating("Call", 0.1f, 0.1f);
         eng::Time::setTimeScale(0);
       }, 0},
      {"owner disabled still gets its call", [](Fixture& f) {
         f.timer->invoke("Call", 0.1f);
         f.timer->setEnabled(false);
       }, 1},
      {"owner destroyed", [](Fixture& f) {
         f.timer->invokeRepeating("Call", 0.1f, 0.1f);
         f.sim.scene().destroy(f.timer->gameObject());
       }, 0},
      {"cancel by name", [](Fixture& f) {
         f.timer->invokeRepeating("Call", 0.1f, 0.1f);
         f.timer->invoke("Call", 0.5f);
         f.timer->cancelInvoke("Call");
       }, 0},
      {"cancel by id keeps the other", [](Fixture& f) {
         uint64_t id = f.timer->invoke("Call", 0.1f);
         f.timer->invoke("Call", 0.2f);
         f.sim.scene().delayed().cancel(id);
       }, 1},
      {"unknown method", [](Fixture& f) { EXPECT_EQ(f.timer->invoke("Nope", 0.1f), 0u); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    eng::Ref<TTimer> timer = f.timer;
    test::LogCapture quiet;
    c.setup(f);
    f.sim.step(50);
    EXPECT_EQ(timer ? timer->calls : 0, c.calls);
  }
}

TEST(DelayedCalls, CarryTheirArgument) {
  Fixture f;
  f.timer->invoke("CallWith", 0.04f, std::string("meat"));
  EXPECT_TRUE(f.timer->isInvoking("CallWith"));
  f.sim.step(1);
  EXPECT_EQ(f.timer->calls, 0);
  f.sim.step(1);
  EXPECT_EQ(f.timer->lastArg, "meat");
  EXPECT_FALSE(f.timer->isInvoking("CallWith"));
}

TEST(Routines, StoppedFramesAreFreedWhileTheirOwnerExists) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "owner destroyed" : "routine stopped");
    Fixture f;
    TTimer::lastSeenFrames() = -1;
    f.timer->startRoutine("cr_Guarded");
    f.sim.step(2);
    if (destroy) {
      f.sim.scene().destroy(f.timer->gameObject());
      f.sim.step(1);  // this frame still resumes it once
      EXPECT_EQ(TTimer::lastSeenFrames(), 3);
    } else {
      f.timer->stopRoutine("cr_Guarded");
      EXPECT_EQ(TTimer::lastSeenFrames(), 2) << "freed at once, not at the next sweep";
    }
  }
}

namespace {
// Routines of every wait kind, each writing its letter when it resumes.
class TOrder : public eng::Component {
 public:
  std::string trace;
  bool flag = false;
  eng::Routine cr_Next(char c) {
    co_await eng::NextFrame{};
    trace += c;
    flag = true;  // seen by a condition checked later in the same frame
  }
  eng::Routine cr_Seconds(char c) {
    co_await eng::WaitSeconds{0.02f};
    trace += c;
  }
  eng::Routine cr_Real(char c) {
    co_await eng::WaitRealSeconds{0.01f};
    trace += c;
  }
  eng::Routine cr_Flag(char c) {
    co_await eng::WaitUntil{[this] { return flag; }};
    trace += c;
  }
};
TIDEMAW_COMPONENT(TOrder) {}

// Next-frame loops whose waits change kind now and then: a nested routine's next-frame wait,
// a second of game time, a routine started mid-frame.
class TLoops : public eng::Component {
 public:
  std::string trace;
  eng::Routine cr_Inner(char c) {
    co_await eng::NextFrame{};
    trace += char(c + 32);  // the lower-case letter: the nested one's turn
  }
  eng::Routine cr_Loop(char c, int nestEvery, int sleepEvery) {
    for (int i = 1;; ++i) {
      trace += c;
      if (nestEvery && i % nestEvery == 0) {
        co_await cr_Inner(c);
      } else if (sleepEvery && i % sleepEvery == 0) {
        co_await eng::WaitSeconds{0.03f};
      } else {
        co_await eng::NextFrame{};
      }
    }
  }
};
TIDEMAW_COMPONENT(TLoops) {}
}  // namespace

// The due routines of every frame resume in start order, frame after frame, while some leave
// the next-frame list for a nested routine or a timed wait and come back, and one joins late.
TEST(Routines, StartOrderHoldsFrameAfterFrame) {
  eng::Simulation sim{test::options()};
  auto* o = sim.scene().createObject("Loops")->addComponent<TLoops>();
  o->startRoutine(o->cr_Loop('A', 3, 0), "cr_Loop");
  o->startRoutine(o->cr_Loop('B', 0, 4), "cr_Loop");
  o->startRoutine(o->cr_Loop('C', 0, 0), "cr_Loop");
  std::vector<std::string> frames;
  for (int f = 0; f < 12; ++f) {
    o->trace.clear();
    if (f == 5) o->startRoutine(o->cr_Loop('D', 2, 0), "cr_Loop");  // before the tick: runs at once
    sim.step(1);
    frames.push_back(o->trace);
  }
  // Per frame: A nests every third turn (its inner one, a, ends a frame later and A goes on at
  // once), B sleeps 0.03 s (two frames) every fourth turn, C never misses a frame, D (started
  // between frames, so due in the next) nests every second turn.
  const std::vector<std::string> want = {"ABC",  "ABC",    "aABC",  "AC",   "ABC",   "DaABCD",
                                         "ABCdD", "ABCD", "aACdD", "ABCD", "ABCdD", "aABCD"};
  EXPECT_EQ(frames, want);
}

// Waits are kept in separate lists and heaps; whatever a routine waits for, the due ones of a
// frame resume in the order they were started, and a condition sees what routines before it
// did in that frame.
TEST(Routines, DueRoutinesResumeInStartOrderWhateverTheyWaitFor) {
  struct Case {
    const char* kinds;  // per routine, in start order: n(ext frame), s(econds), r(eal), f(lag)
  };
  for (const Case& c : {Case{"nsrf"}, Case{"fnsr"}, Case{"srnfn"}, Case{"rfsn"}}) {
    SCOPED_TRACE(c.kinds);
    eng::Simulation sim{test::options()};
    auto* o = sim.scene().createObject("Order")->addComponent<TOrder>();
    std::string want;
    bool flagSet = false;
    for (int i = 0; c.kinds[i]; ++i) {
      const char letter = char('A' + i);
      switch (c.kinds[i]) {
        case 'n': o->startRoutine(o->cr_Next(letter), "cr_Next"); flagSet = true; break;
        case 's': o->startRoutine(o->cr_Seconds(letter), "cr_Seconds"); break;
        case 'r': o->startRoutine(o->cr_Real(letter), "cr_Real"); break;
        case 'f': o->startRoutine(o->cr_Flag(letter), "cr_Flag"); break;
      }
      // A condition resumes this frame only if a next-frame routine started before it.
      if (c.kinds[i] != 'f' || flagSet) want += letter;
    }
    sim.step(1);
    EXPECT_EQ(o->trace, want);
  }
}

// A stopped routine's timed wait stays filed until its time; the slot's next routine must not
// be resumed by it.
TEST(Routines, AStoppedWaitNeverResumesTheSlotsNextRoutine) {
  Fixture f;
  f.timer->startRoutine("cr_Game", 0.5f);
  f.timer->stopRoutine("cr_Game");
  f.sim.step(1);  // the stopped slot is released
  f.timer->startRoutine("cr_Frames");
  f.sim.step(50);  // 1 s: the old wait comes due on the way
  EXPECT_EQ(f.timer->frames, 50);
  EXPECT_EQ(f.timer->ticks, 0);
  EXPECT_EQ(f.sim.scene().routines().count(), 1u);
}

namespace {

// A routine that, when its wait ends, starts a crowd of others (an animal spawner's tick).
class TBurst : public eng::Component {
 public:
  int late = 0, crowd = 0;
  eng::Routine cr_Crowd() {
    ++crowd;
    co_await eng::NextFrame{};
  }
  eng::Routine cr_Burst(int n) {
    co_await eng::WaitSeconds{0.02f};
    for (int i = 0; i < n; ++i) startRoutine(cr_Crowd(), "cr_Crowd");
  }
  eng::Routine cr_Late() {
    co_await eng::WaitSeconds{0.02f};
    ++late;
  }
};
TIDEMAW_COMPONENT(TBurst) {}

}  // namespace

// Routines started by one resumed in a tick grow the scheduler's slots, and with them the room
// of its lists, the tick's own list of due routines among them: the routines due after it in
// that list still resume, read from where the list is now (the sanitizer build saw the tick
// read the list's freed block).
TEST(Routines, RoutinesStartedMidTickLeaveTheRestOfTheTickIntact) {
  eng::Simulation sim{test::options()};
  auto* b = sim.scene().createObject("Burst")->addComponent<TBurst>();
  b->startRoutine(b->cr_Burst(500), "cr_Burst");
  for (int i = 0; i < 3; ++i) b->startRoutine(b->cr_Late(), "cr_Late");
  sim.step(2);
  EXPECT_EQ(b->crowd, 500);
  EXPECT_EQ(b->late, 3);
}

namespace {

// A routine stopped while it runs: by itself, by a routine it starts, or by the routine it
// awaits. Its frame must outlive the stop until its resume returns, and then go at once.
class TVictim : public eng::Component {
 public:
  int after = 0, freed = 0, later = 0, freedAtStop = -1;
  struct Guard {
    TVictim* owner;
    ~Guard() { ++owner->freed; }
  };
  eng::Routine cr_Helper() {
    stopRoutine("cr_Victim");  // the routine that started this one, still running under it
    freedAtStop = freed;
    co_await eng::NextFrame{};
  }
  eng::Routine cr_Child() {
    stopRoutine("cr_Victim");  // the routine awaiting this one
    freedAtStop = freed;
    co_await eng::NextFrame{};
    ++after;
  }
  eng::Routine cr_Victim(int how) {
    Guard g{this};
    co_await eng::NextFrame{};  // the stop comes in a resume by the tick, not at the start
    if (how == 0) {
      stopRoutine("cr_Victim");
      freedAtStop = freed;
    }
    if (how == 1) startRoutine(cr_Helper(), "cr_Helper");
    if (how == 2) co_await cr_Child();
    ++after;
    co_await eng::NextFrame{};
    ++after;
  }
  eng::Routine cr_Later() {
    for (;;) {
      ++later;
      co_await eng::NextFrame{};
    }
  }
};
TIDEMAW_COMPONENT(TVictim) {}

// Routines that leave the next-frame list for timed waits and come back, many at once (so the
// list's holes are dropped and late filings sorted in), some stopping the one started after
// them in the middle of a tick.
class TCrowd : public eng::Component {
 public:
  std::vector<int> trace;
  std::vector<eng::RoutineId> ids;
  eng::Routine cr_Member(int id, int sleepEvery) {
    for (int turn = 1;; ++turn) {
      trace.push_back(id);
      if (id % 50 == 0 && turn == 3) stopRoutine(ids[id + 1]);
      if (sleepEvery && turn % sleepEvery == 0) {
        co_await eng::WaitSeconds{0.03f};  // two frames at 0.02 s
      } else {
        co_await eng::NextFrame{};
      }
    }
  }
};
TIDEMAW_COMPONENT(TCrowd) {}

}  // namespace

TEST(Routines, ARoutineStoppedWhileItRunsIsFreedWhenItSuspendsAndNeverResumed) {
  struct Case {
    const char* by;
    int how;
    int after;  // what it did between the stop and its next wait
  };
  for (const Case& c : {Case{"itself", 0, 1}, Case{"a routine it started", 1, 1}, Case{"the routine it awaits", 2, 0}}) {
    SCOPED_TRACE(c.by);
    eng::Simulation sim{test::options()};
    auto* v = sim.scene().createObject("Victim")->addComponent<TVictim>();
    v->startRoutine(v->cr_Victim(c.how), "cr_Victim");
    v->startRoutine(v->cr_Later(), "cr_Later");
    sim.step(1);
    EXPECT_EQ(v->freedAtStop, 0) << "not freed under its own feet";
    EXPECT_EQ(v->freed, 1) << "freed as soon as its resume returned";
    EXPECT_EQ(v->after, c.after);
    EXPECT_EQ(v->later, 2) << "the routines after it in the tick still ran";
    sim.step(3);
    EXPECT_EQ(v->after, c.after);
    EXPECT_EQ(v->freed, 1);
    EXPECT_EQ(v->later, 5);
  }
}

TEST(Routines, ACrowdLeavingAndRejoiningTheNextFrameListKeepsStartOrder) {
  constexpr int kCount = 300, kFrames = 30;
  eng::Simulation sim{test::options()};
  auto* o = sim.scene().createObject("Crowd")->addComponent<TCrowd>();
  auto sleepEvery = [](int id) { return id % 5; };  // 0: never sleeps
  for (int id = 0; id < kCount; ++id) o->ids.push_back(o->startRoutine(o->cr_Member(id, sleepEvery(id)), "cr_Member"));

  // The same rules, one routine at a time: turn 1 ran at the start.
  struct Model {
    int turn = 1, due = 0;
    bool stopped = false;
  };
  std::vector<Model> model(kCount);
  auto decide = [&](int id, int frame) {
    const int every = sleepEvery(id);
    model[id].due = frame + ((every && model[id].turn % every == 0) ? 2 : 1);
  };
  for (int id = 0; id < kCount; ++id) decide(id, 0);
  for (int frame = 1; frame <= kFrames; ++frame) {
    std::vector<int> want;
    for (int id = 0; id < kCount; ++id) {
      Model& m = model[id];
      if (m.stopped || m.due != frame) continue;
      ++m.turn;
      want.push_back(id);
      if (id % 50 == 0 && m.turn == 3) model[id + 1].stopped = true;
      decide(id, frame);
    }
    o->trace.clear();
    sim.step(1);
    ASSERT_EQ(o->trace, want) << "frame " << frame;
    if (frame == 12) {  // most of the list at once: its holes are dropped, the rest move down
      for (int id = 0; id < 200; ++id) {
        o->stopRoutine(o->ids[id]);
        model[id].stopped = true;
      }
    }
  }
  EXPECT_EQ(sim.scene().routines().count(), std::size_t(kCount - 200 - 2));
}

// Most of the next-frame list stopped at once: its holes are dropped and the rest move down,
// and a stop after that still finds the stopped routine's own entry.
TEST(Routines, AStopAfterTheListMovedDownStopsThatRoutine) {
  Fixture f;
  std::vector<eng::RoutineId> ids;
  for (int i = 0; i < 300; ++i) ids.push_back(f.timer->startRoutine("cr_Frames"));
  f.sim.step(1);
  EXPECT_EQ(f.timer->frames, 300);
  for (int i = 0; i < 200; ++i) f.timer->stopRoutine(ids[i]);
  f.sim.step(1);
  EXPECT_EQ(f.timer->frames, 400);
  f.timer->stopRoutine(ids[250]);
  f.sim.step(2);
  EXPECT_EQ(f.timer->frames, 400 + 2 * 99);
  EXPECT_EQ(f.sim.scene().routines().count(), 99u);
}

namespace {
// A wait's length and condition reach the scheduler outside the frame, and the routine a
// routine awaits shares a word with its wait kind: routines asking for waits in between (one
// started from another, nested ones) and frames too big for the frame pool must not mix them.
class TNested : public eng::Component {
 public:
  std::string trace;
  bool flag = false;
  eng::Routine cr_Tagged(float seconds, char tag) {
    co_await eng::WaitSeconds{seconds};
    trace += tag;
  }
  eng::Routine cr_BigChild() {
    std::array<char, 3000> big{};  // kept across the waits: in the frame, past the pool's sizes
    big.back() = 'k';
    co_await eng::WaitUntil{[this] { return flag; }};
    co_await cr_Tagged(0.12f, 't');  // three deep
    co_await eng::WaitRealSeconds{0.04f};
    trace += big.back();
  }
  eng::Routine cr_Outer() {
    startRoutine(cr_Tagged(0.3f, 's'), "cr_Tagged");  // asks for 0.3 s just before this asks for 0.1 s
    co_await eng::WaitSeconds{0.1f};
    trace += 'o';
    std::array<char, 3000> big{};
    big.back() = 'b';
    co_await cr_BigChild();
    trace += big.back();
    co_await eng::NextFrame{};
    trace += 'n';
  }
};
TIDEMAW_COMPONENT(TNested) {}
}  // namespace

TEST(Routines, EachWaitKeepsItsOwnLengthThroughStartsAndNesting) {
  eng::Simulation sim{test::options()};  // 0.02 s a frame
  auto* o = sim.scene().createObject("Nested")->addComponent<TNested>();
  o->startRoutine(o->cr_Outer(), "cr_Outer");
  sim.step(4);
  EXPECT_EQ(o->trace, "");
  sim.step(1);
  EXPECT_EQ(o->trace, "o") << "the outer one waits its own 0.1 s, not the 0.3 s asked for inside it";
  sim.step(4);
  o->flag = true;
  sim.step(1);  // the condition is met: the nested child awaits its own child's 0.12 s
  sim.step(4);
  EXPECT_EQ(o->trace, "o");
  sim.step(1);
  EXPECT_EQ(o->trace, "os") << "0.3 s from the start";
  sim.step(1);
  EXPECT_EQ(o->trace, "ost");
  sim.step(1);
  EXPECT_EQ(o->trace, "ost");
  sim.step(1);  // 0.04 s of real time later
  EXPECT_EQ(o->trace, "ostkb") << "each awaiting routine goes on in the frame its child ends";
  sim.step(1);
  EXPECT_EQ(o->trace, "ostkbn");
  EXPECT_EQ(sim.scene().routines().count(), 0u);
}
