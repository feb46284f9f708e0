// A component on a reduced update rate (Component::setUpdateRate) runs its frame callbacks on
// every n-th frame or step only, each call making up all the time it skipped, so that over
// any stretch it gets the same game time as one that runs every frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "tests/support/TestKinds.h"

using test::TProbe;

namespace {

// What a probe's callbacks saw: the frames they ran in and the time each call was given.
struct Tally {
  std::vector<int64_t> updates, lates;
  double updateTime = 0, fixedTime = 0, lateTime = 0;
  int fixedCalls = 0;
};

TProbe* tallied(eng::Simulation& sim, const char* name, Tally& t) {
  TProbe* p = sim.scene().createObject(name)->addComponent<TProbe>();
  p->hook = [&t](TProbe&, const std::string& cb) {
    const double dt = eng::Time::deltaTime();
    if (cb == "update") {
      t.updates.push_back(eng::Time::frameCount());
      t.updateTime += dt;
    } else if (cb == "lateUpdate") {
      t.lates.push_back(eng::Time::frameCount());
      t.lateTime += dt;
    } else if (cb == "fixedUpdate") {
      ++t.fixedCalls;
      t.fixedTime += dt;
    }
  };
  return p;
}

eng::SimulationOptions at60() {
  eng::SimulationOptions o;
  o.dt = 1.0f / 60;  // 0.83 physics steps a frame: some frames have none
  return o;
}

}  // namespace

TEST(UpdateRate, AReducedComponentRunsOnItsFramesAndMakesUpWhatItSkipped) {
  eng::Simulation sim(at60());
  Tally full, reduced;
  tallied(sim, "Full", full);
  TProbe* r = tallied(sim, "Reduced", reduced);
  sim.step(10);
  const int64_t asked = eng::Time::frameCount();
  const int fullSteps = full.fixedCalls, reducedSteps = reduced.fixedCalls;
  r->setUpdateRate(4, 1);
  EXPECT_EQ(r->updateEvery(), 1) << "asked for in a frame, it holds from the next one";
  sim.step(40);
  EXPECT_EQ(r->updateEvery(), 4);

  std::vector<int64_t> after;
  for (int64_t f : reduced.updates) {
    if (f > asked) after.push_back(f);
  }
  ASSERT_EQ(after.size(), 10u) << "40 frames at one in four";
  for (int64_t f : after) EXPECT_EQ((f + 1) % 4, 0) << "on the frames its phase gives, frame " << f;
  EXPECT_EQ(reduced.lates, reduced.updates) << "update and late update fall in the same frames";
  const int steps = full.fixedCalls - fullSteps;  // about 33
  EXPECT_GE(reduced.fixedCalls - reducedSteps, steps / 4 - 1);
  EXPECT_LE(reduced.fixedCalls - reducedSteps, steps / 4 + 1) << "one physics step in four";

  // Back at full rate, the first call makes up every skipped frame and step.
  r->setUpdateRate(1);
  sim.step(3);
  EXPECT_EQ(reduced.updates.back(), eng::Time::frameCount());
  EXPECT_NEAR(reduced.updateTime, full.updateTime, 1e-4);
  EXPECT_NEAR(reduced.lateTime, full.lateTime, 1e-4);
  EXPECT_NEAR(reduced.fixedTime, full.fixedTime, 1e-4);
  EXPECT_NEAR(full.fixedTime, full.fixedCalls * 0.02, 1e-4) << "the full-rate one got plain steps";
}

TEST(UpdateRate, SwitchedOffAndOnAgainItStartsAfresh) {
  eng::Simulation sim(at60());
  Tally t;
  TProbe* p = tallied(sim, "P", t);
  p->setUpdateRate(8, 0);
  sim.step(1);
  while ((eng::Time::frameCount() + 1) % 8 != 0) sim.step(1);  // the next frame is one of its own
  sim.step(1);
  const double before = t.updateTime;
  sim.step(5);  // owed: five frames
  p->gameObject()->setActive(false);
  sim.step(1);
  p->gameObject()->setActive(true);
  p->setUpdateRate(1);
  sim.step(2);  // both at full rate: a rate holds from the frame after it was asked for
  EXPECT_NEAR(t.updateTime - before, 2.0 / 60, 1e-5) << "time skipped before the switch-off is not made up";
}

TEST(UpdateRate, RatesAreClampedAndAPhaseIsTakenModuloTheRate) {
  eng::Simulation sim(at60());
  Tally t;
  TProbe* p = tallied(sim, "P", t);
  p->setUpdateRate(0);
  sim.step(1);
  EXPECT_EQ(p->updateEvery(), 1);
  p->setUpdateRate(1000, 7);
  sim.step(1);
  EXPECT_EQ(p->updateEvery(), 255);
  p->setUpdateRate(4, 9);
  sim.step(1);
  EXPECT_EQ(p->updatePhase(), 1);
}
