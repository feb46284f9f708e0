#pragma once
// The UI sample's listener: counts button taps into a label and a radial meter, shows a
// badge from the first tap, writes the slider's level, and counts the taps the world got
// (those the UI did not keep for itself).
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class ExampleUiCounter : public eng::Component {
 public:
  eng::Ref<eng::Text> label;
  eng::Ref<eng::Image> meter;
  eng::Ref<eng::GameObject> badge;
  eng::Ref<eng::Text> levelLabel;
  int taps = 0;
  int tapsToFill = 4;
  int worldTaps = 0;

  void update() override;
  void Tap(int amount);
  void SetLevel(float level);
};
