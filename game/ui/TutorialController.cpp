/*
 * Leads the player through a fixed plan of 17 message steps while game time stands still. Show
 * builds the steps and brings up the current one; OnClick undoes it, moves on and shows the next;
 * the last click or Skip ends in Finish, which saves the completion and starts play. A step moves
 * on by a tap or, where it waits for a menu control, by that control's own click. ShowStep and
 * ClosePreviousStep work as a pair: the first borrows the control from its parent and the second
 * gives it back.
 */
#include "game/ui/TutorialController.h"

#include <string>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Engine.h"
#include "engine/platform/Input.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"

TIDEMAW_COMPONENT(TutorialController) {
  d.field("message", &TutorialController::message);
  d.field("arrow", &TutorialController::arrow);
  d.field("whale_menu", &TutorialController::whale_menu);
  d.field("upgrages", &TutorialController::upgrages);
  d.field("window", &TutorialController::window);
  d.field("clicker", &TutorialController::clicker);
  d.field("popup", &TutorialController::popup);
  d.field("arrow_values", &TutorialController::arrow_values);
  d.field("popup_positions", &TutorialController::popup_positions);
  d.field("arrow_anchors", &TutorialController::arrow_anchors);
  d.field("icons", &TutorialController::icons);
  d.field("step", &TutorialController::step);
  d.field("previous_parent", &TutorialController::previous_parent);
  d.field("previous_sibling_index", &TutorialController::previous_sibling_index);
  d.field("messages", &TutorialController::messages);
  d.method("Show", &TutorialController::Show);
  d.method("OnClick", &TutorialController::OnClick);
  d.method("Skip", &TutorialController::Skip);
}

namespace {

// Per step: the entry of arrow_values (-1: no arrow), of popup_positions (-1: the box's
// default place) and which control the step waits for.
enum class Control { none, whale_menu, upgrages };
// Both numbers are indexes into arrays filled from the scene, so InitSteps checks them against the
// real sizes before use.
struct StepPlan {
  int arrow, box;
  Control control;
};
// Where a step has an arrow, its index equals the step number. Step 10, for example, uses
// arrow_values[10] and popup_positions[1] and waits for whale_menu, while step 11 puts the box
// back in its default place. The length 17 is repeated in the loop of InitSteps.
constexpr StepPlan kPlan[17] = {
    {-1, -1, Control::none}, {1, 0, Control::none},  {2, 0, Control::none},  {3, 0, Control::none},
    {4, 0, Control::none},   {5, 0, Control::none},  {6, 0, Control::none},  {7, 0, Control::none},
    {8, 0, Control::none},   {9, 1, Control::none},  {10, 1, Control::whale_menu}, {11, -1, Control::none},
    {12, 1, Control::none},  {-1, 1, Control::none}, {-1, 1, Control::none}, {15, 1, Control::upgrages},
    {-1, 1, Control::none},
};

}  // namespace

// Holds one text per entry of kPlan, in the same order: text 10 asks for the crocodile icon, and
// step 10 waits for whale_menu. Moving or adding a text means changing the plan too.
std::vector<std::string> TutorialController::DefaultMessages() {
  return {
      "Welcome to the Tidemaw, now you are officially a crocodile. Enjoy!",
      "It\u2019s easy to control your crocodile. Use the left joystick to move it left/right or forward/backward.",
      "Use attack button to attack enemies. ",
      "Use jump button to jump",
      "Use speed button to run faster. This will speed up your crocodile for a moment.",
      "You have health indicator, energy and hunger. Your crocodile needs to eat, if your hunger indicator is "
      "getting low your health will start to decrease. ",
      "Health indicator is very important, if it\u2019s getting low your crocodile feels bad, and will die if "
      "indicator will get to zero. ",
      "Energy indicator is indicates how strong your crocodile now. If it gets low your crocodile will be weak and "
      "slow. Rest to refill it.",
      "Mind the thirst indicator. You need to find water and drink to refill it. ",
      "For completing missions you will get gold. You can spend gold to upgrade your crocodile.",
      "Hit the crocodile icon to access main menu",
      "Here you can check all of your parameters and your current mission.",
      "You can also check your babies and companions here.",
      "To make companions you must reach 5th level. To make babies you must reach 10th level.",
      "In order to make companion or baby you need to find another crocodile and hit appropriate button.",
      "Here you can also upgrade your crocodile. Earn gold and spend it for upgrades wisely.",
      "Good luck!",
  };
}

// Clears the list first, so a second Show does not double it. Missing scene data does not drop a
// step: a missing message becomes empty text, a missing arrow value hides the arrow with a
// warning, and a missing box position keeps the one TutorialStep starts with.
void TutorialController::InitSteps() {
  steps.clear();
  const std::string where = gameObject()->path() + ": TutorialController";
  for (int i = 0; i < 17; ++i) {
    const StepPlan& plan = kPlan[i];
    TutorialStep s;
    s.message = size_t(i) < messages.size() ? messages[size_t(i)] : std::string();
    if (plan.arrow < 0) {
      s.show_arrow = false;
    } else if (size_t(plan.arrow) < arrow_values.size()) {
      s.arrow_value = arrow_values[size_t(plan.arrow)];
    } else {
      eng::log::warn(where + " has no arrow_values[" + std::to_string(plan.arrow) + "]; step " + std::to_string(i) +
                     " shows no arrow");
      s.show_arrow = false;
    }
    if (plan.box >= 0 && size_t(plan.box) < popup_positions.size()) s.popup_position = popup_positions[size_t(plan.box)];
    if (plan.control == Control::whale_menu) s.refered_object = whale_menu;
    if (plan.control == Control::upgrages) s.refered_object = upgrages;
    steps.push_back(std::move(s));
  }
}

bool TutorialController::Showing() const { return gameObject()->activeInHierarchy() && step < int(steps.size()); }

void TutorialController::Show() {
  // The list has to exist before the rest: ShowStep indexes it, and update compares step with its
  // size.
  InitSteps();
  gameObject()->setActive(true);
  // A first-time player reads at leisure: no need drains and nothing attacks meanwhile.
  eng::Time::setTimeScale(0);
  if (step < int(steps.size())) ShowStep();
}

void TutorialController::ShowStep() {
  const TutorialStep& s = steps[size_t(step)];
  if (message) message->SetText(s.message);
  if (popup) popup->setAnchoredPosition(s.popup_position);
  if (arrow) {
    arrow->gameObject()->setActive(s.show_arrow);
    if (s.show_arrow) {
      // Anchors go first, because the anchored position set next is counted from them. Both get
      // the same point, so the arrow is pinned to it and not stretched between two. A step with no
      // entry keeps the anchors the arrow already has.
      if (size_t(step) < arrow_anchors.size()) arrow->anchorMin = arrow->anchorMax = arrow_anchors[size_t(step)];
      arrow->setAnchoredPosition(s.ArrowPosition());
      arrow->transform().setLocalEulerAngles(s.ArrowRotation());
    }
  }
  if (s.icons_parent) s.icons_parent->setActive(true);
  if (eng::UiRect* control = s.refered_object.get()) {
    eng::GameObject* go = control->gameObject();
    // Parent and sibling place are noted before the move, since afterwards the control itself no
    // longer tells where it came from.
    previous_parent = go->parent() ? &go->parent()->transform() : nullptr;
    previous_sibling_index = go->siblingIndex();
    eng::ui::setParentKeepingScreenPlace(go, gameObject());
    if (auto* button = go->getComponent<eng::Button>()) button->clicked.add(this, &TutorialController::OnClick);
    // With the clicker off, update no longer takes a tap as progress, so this step waits for the
    // control's own click.
    if (clicker) clicker->setEnabled(false);
  }
}

void TutorialController::ClosePreviousStep() {
  // Before the steps are built or after the last one there is nothing to undo.
  if (step < 0 || step >= int(steps.size())) return;
  const TutorialStep& s = steps[size_t(step)];
  if (s.icons_parent) s.icons_parent->setActive(false);
  if (eng::UiRect* control = s.refered_object.get()) {
    eng::GameObject* go = control->gameObject();
    if (eng::Transform* parent = previous_parent.get()) {
      eng::ui::setParentKeepingScreenPlace(go, parent->gameObject());
      // The index counts places within a parent, so it is set only once the control is back under
      // its old one.
      go->setSiblingIndex(previous_sibling_index);
    }
    // Left attached, the handler would run OnClick again at each later press of the control, long
    // after its step.
    if (auto* button = go->getComponent<eng::Button>()) button->clicked.remove(this, &TutorialController::OnClick);
    if (clicker) clicker->setEnabled(true);
  }
}

void TutorialController::OnClick() {
  advanced_frame_ = eng::Time::frameCount();
  // Must run before step is raised, because it finds what to undo through the present step.
  ClosePreviousStep();
  ++step;
  // From step 16 the count reaches 17, the size of the list, and the tutorial finishes.
  if (step != int(steps.size())) ShowStep();
  else Finish();
}

void TutorialController::Skip() {
  if (!gameObject()->activeInHierarchy()) return;
  // Gives back a borrowed control, as a normal click does, before Finish hides the tutorial.
  ClosePreviousStep();
  // Set past the last step, so Showing and update find no step left.
  step = int(steps.size());
  Finish();
}

void TutorialController::Finish() {
  StaticData::TutorialCompleted = true;
  StaticData::Save();
  gameObject()->setActive(false);
  if (window) window->gameObject()->setActive(false);
  // Show stopped the time; when there is no MainConroller to start play, the scale is put back
  // here.
  if (MainConroller* main = MainConroller::Instance.get()) main->Play();
  else eng::Time::setTimeScale(1);
}

void TutorialController::update() {
  // Held still while it shows, whoever set the scale meanwhile (a pause menu closed over it,
  // an advert that gave back the scale it found).
  if (eng::Time::timeScale() != 0) eng::Time::setTimeScale(0);
  if (step >= int(steps.size())) return;
  // The release that pressed a step's own control has advanced already (its click ran before
  // this update); it must not also count as a tap for the step it brought up.
  if (advanced_frame_ == eng::Time::frameCount()) return;
  const eng::Input& in = eng::input();
  // The clicker's enabled state also tells the kind of step: ShowStep turns it off while a control
  // is awaited, and ClosePreviousStep turns it on again.
  const bool tapStep = clicker && clicker->enabled();
  if (tapStep && (in.pointerUp() || in.buttonDown("Submit"))) {
    OnClick();
  } else if (!tapStep && in.buttonDown("Submit")) {
    // Keyboard and pad: Enter or A presses the control the step waits for.
    if (eng::UiRect* control = steps[size_t(step)].refered_object.get()) {
      // The press reaches OnClick through the handler that ShowStep added, so calling OnClick here
      // as well would advance two steps.
      if (auto* button = control->gameObject()->getComponent<eng::Button>()) button->Press();
    }
  }
}
