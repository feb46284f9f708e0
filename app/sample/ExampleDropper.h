/*
 * Declares a component that drops a limited number of prefab copies around itself.
 */
#pragma once
#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/SceneLoader.h"

class ExampleDropper : public eng::Component {
 public:
  eng::Asset<eng::Prefab> prefab;
  // Seconds before the first drop and between drops.
  float every = 1;
  int limit = 3;
  float spread = 2;  // drops land within this radius
  int dropped = 0;

  void start() override;
  void Drop();
};
