#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"

// The statistics panel of the in-game menu: player level, the four current stat values, and
// one icon per companion and per baby.
class StatisticBox : public eng::Component {
 public:
  eng::Ref<eng::Text> level;
  eng::Ref<eng::Text> health, energy, hunger, water;
  std::vector<eng::Ref<eng::GameObject>> herd;
  std::vector<eng::Ref<eng::GameObject>> breed;
  eng::Ref<eng::UiRect> herd_parent;
  float herd_width_base = 100;
  eng::Ref<eng::Text> message_herd;
  eng::Ref<eng::Text> message_breed;

  void start() override { Show(); }
  void Show();
};
