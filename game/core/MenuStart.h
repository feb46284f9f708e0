#pragma once
#include "engine/core/Component.h"

// The menu scene's start buttons: play the first mission, or leave the game.
class MenuStart : public eng::Component {
 public:
  static constexpr int kFirstMission = 1;

  void Play();
  void Quit();
};
