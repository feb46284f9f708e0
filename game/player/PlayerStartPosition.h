#pragma once
#include "engine/core/Component.h"

// Puts the player at a mission's own start marker before the first frame, when this
// component's mission is the one being played.
class PlayerStartPosition : public eng::Component {
 public:
  eng::Ref<eng::GameObject> startPosition;
  int levelNumber = 0;
  eng::Ref<eng::GameObject> player;

  void start() override;
};
