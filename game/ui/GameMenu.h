#pragma once
#include "engine/core/Component.h"
#include "engine/core/TimeScaleHold.h"
#include "game/ui/StatisticBox.h"
#include "game/ui/UpgradeBox.h"

// The in-game menu opened from the crocodile icon: a window with the statistics and the
// upgrades as two pages. Game time stands still while it is open.
class GameMenu : public eng::Component {
 public:
  eng::Ref<eng::GameObject> window;
  eng::Ref<StatisticBox> statistics;
  eng::Ref<UpgradeBox> upgrades;

  void Open();
  void Close();
  void ShowStatistics();
  void ShowUpgrades();
  bool IsOpen() const;

 private:
  eng::TimeScaleHold hold_;
};
