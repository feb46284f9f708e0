#pragma once
// The player level beside the gold: "Lv N" and a thin bar of the gold gathered toward the next
// level. When a level is reached the bar stands full and the label reads "Level UP!" for a
// moment (frame time, so a level reached as a win screen pauses still shows).
#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class LevelBar : public eng::Component {
 public:
  eng::Ref<eng::Text> label;
  eng::Ref<eng::Image> fill;  // a horizontal fill: gold this level / the level's threshold
  float flash_time = 2;       // seconds "Level UP!" stands

  // The fraction toward the next level: 1 at the top level.
  static float Progress();

  void start() override;
  void update() override;

 private:
  void Show(bool levelUp);
  int level_ = 0;
  int gold_ = -1;
  float flashLeft_ = 0;
};
