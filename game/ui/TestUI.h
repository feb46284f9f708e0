#pragma once
#include "engine/core/Component.h"

// The debug panel's operations, one per button: shortcuts through progress for testing. Only
// live with the developer tools of a development build (--dev); anywhere else each operation
// does nothing but say so, so a release build offers no way round the game.
class TestUI : public eng::Component {
 public:
  void GetLvl();
  void GetGold();
  void Win();
  void ClearData();
  void RefreshPlayer();
};
