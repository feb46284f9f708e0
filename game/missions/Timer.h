#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/ui/Text.h"

// The countdown of one timed mission level: shows the seconds left and wins the mission when
// they run out (the player has lasted).
class Timer : public eng::Component {
 public:
  int levelNumber = 0;
  float seconds = 60;
  eng::Ref<eng::Text> timerText;
  float residualTime = 0;
  eng::Event<> TimeRunOut;

  void start() override;
  void StartCountDown();
  void AddTime(float amountOfTime);
  void UpdateText();
  void OnTimeRunOut();
  eng::Routine CountDown();

  // A float as the game shows it: the shortest text that reads back the same (60, 2.5, -0.5).
  static std::string FloatText(float v);
};
