#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"

// The first-start walk through the controls and the in-game menu: 17 message steps, most
// with an arrow at the control concerned; a tap anywhere advances, except on the two steps
// that wait for a press of their own control (lifted above the overlay for that step).
// Game time stands still while it shows; the end (or Skip) stores completion and lets the
// game run.
class TutorialController : public eng::Component {
 public:
  class TutorialStep {
   public:
    std::string message;
    eng::vec3 arrow_value{0, 0, 0};
    eng::Ref<eng::UiRect> refered_object;
    eng::Ref<eng::GameObject> icons_parent;
    bool show_arrow = true;
    eng::vec2 popup_position{0, 0};

    eng::vec2 ArrowPosition() const { return {arrow_value.x, arrow_value.y}; }
    eng::vec3 ArrowRotation() const { return {0, 0, arrow_value.z}; }
  };

  eng::Ref<eng::Text> message;
  eng::Ref<eng::UiRect> arrow;
  eng::Ref<eng::UiRect> whale_menu;
  eng::Ref<eng::UiRect> upgrages;
  eng::Ref<eng::UiRect> window;
  eng::Ref<eng::Button> clicker;
  eng::Ref<eng::UiRect> popup;
  std::vector<eng::vec3> arrow_values;
  std::vector<eng::vec2> popup_positions;
  // Per step (same index as arrow_values): the screen point, 0..1, its arrow position is
  // measured from, so that an arrow at a corner control stays on it at any aspect ratio.
  // Missing entries leave the arrow's own anchors.
  std::vector<eng::vec2> arrow_anchors;
  std::vector<eng::Ref<eng::GameObject>> icons;
  std::vector<TutorialStep> steps;
  int step = 0;
  eng::Ref<eng::Transform> previous_parent;
  int previous_sibling_index = 0;
  std::vector<std::string> messages = DefaultMessages();

  static std::vector<std::string> DefaultMessages();

  void start() override { Show(); }
  void update() override;

  void Show();
  void OnClick();
  // Leaves the tutorial at once, stored as completed as the last step does.
  void Skip();
  bool Showing() const;

 private:
  void InitSteps();
  void ShowStep();
  void ClosePreviousStep();
  void Finish();

  int64_t advanced_frame_ = -1;  // a frame may advance at most one step
};
