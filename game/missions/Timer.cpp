/*
 * Counts down in one-second steps on the level whose number matches, and turns the end of the time
 * into a mission win. The CountDown routine lowers residualTime, which AddTime may change
 * meanwhile, and then raises TimeRunOut. OnTimeRunOut listens to that event and passes the win to
 * the mission controller.
 */
#include "game/missions/Timer.h"

#include <algorithm>
#include <charconv>

#include "engine/core/Describe.h"
#include "engine/core/FloatText.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/missions/TaskController.h"

TIDEMAW_COMPONENT(Timer) {
  d.field("levelNumber", &Timer::levelNumber);
  d.field("seconds", &Timer::seconds);
  d.field("timerText", &Timer::timerText);
  d.field("residualTime", &Timer::residualTime);
  d.method("StartCountDown", &Timer::StartCountDown);
  d.method("AddTime", &Timer::AddTime);
  d.method("UpdateText", &Timer::UpdateText);
  d.method("OnTimeRunOut", &Timer::OnTimeRunOut);
  d.routine("CountDown", &Timer::CountDown);
}

std::string Timer::FloatText(float v) {
  if (v == 0) return "0";  // also -0
  return eng::shortestText(v);
}

void Timer::start() {
  if (timerText) timerText->gameObject()->setActive(false);
  if (levelNumber != StaticData::MissionLevel) return;
  if (!timerText) eng::log::warn(gameObject()->path() + ": Timer has no timerText; it counts down unseen");
  else timerText->gameObject()->setActive(true);
  // The listener has to be in place first: with seconds at 0 or below, CountDown raises TimeRunOut
  // without a single wait.
  TimeRunOut.add(this, &Timer::OnTimeRunOut);
  StartCountDown();
}

void Timer::StartCountDown() {
  residualTime = seconds;
  if (timerText) timerText->SetText(FloatText(residualTime));
  startRoutine("CountDown");
}

// The text shows the change only at the next tick. Time added after the loop has ended does not
// start it again.
void Timer::AddTime(float amountOfTime) { residualTime += amountOfTime; }

void Timer::UpdateText() {
  if (timerText) timerText->SetText(FloatText(std::max(0.f, residualTime)));
}

// A fraction costs a whole tick: 2.5 goes to 1.5, 0.5 and -0.5, so time runs out after three
// seconds and UpdateText shows the last value as 0.
eng::Routine Timer::CountDown() {
  while (residualTime > 0) {
    co_await eng::WaitSeconds{1};
    residualTime -= 1;
    UpdateText();
  }
  TimeRunOut.raise();
}

void Timer::OnTimeRunOut() {
  MainConroller* main = MainConroller::Instance.get();
  TaskController* task = main ? main->task_controller.get() : nullptr;
  if (!task) {
    eng::log::warn(gameObject()->path() + ": Timer ran out with no mission controller; nothing is won");
    return;
  }
  task->CompleteMission();
}
