#pragma once
// The controls, once: after the first-start tutorial (or on the first play of a player who
// finished it before the card existed) a card lists each action with its key and pad control,
// read from the live bindings so a rebound key shows as bound. Game time stops while it is up;
// a tap anywhere or one of `close_buttons` puts it away, and "ControlsShown" = 1 is stored so it
// never comes again. With no bindings known (a headless run) it has nothing to say, and to a
// player on a touch screen nothing to offer: it stays away (and comes on a later play).
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TimeScaleHold.h"
#include "engine/ui/Text.h"

class ControlsCard : public eng::Component {
 public:
  static constexpr const char* kShownKey = "ControlsShown";

  eng::Ref<eng::GameObject> panel;      // the card and its full-screen catcher of taps
  eng::Ref<eng::GameObject> tutorial;   // the card waits while this is up
  eng::Ref<eng::Text> actions;          // one line an action
  eng::Ref<eng::Text> keyboard;         // the keys, one line an action
  eng::Ref<eng::Text> gamepad;          // the pad controls, one line an action
  std::vector<std::string> names;       // the actions as the card words them
  // Per action, the input names it lists, comma-separated: buttons ("Attack") or an axis
  // direction ("Look X+"); the hints of one device are joined, repeats dropped.
  std::vector<std::string> controls;
  std::vector<std::string> close_buttons = {"Submit", "Cancel", "Jump", "Pause"};

  void Show();
  void Close();
  bool IsOpen() const;

  void start() override;
  void update() override;

 private:
  bool Fill();  // false when no action has a hint on any device
  eng::TimeScaleHold hold_;
  bool done_ = false;
  int64_t openedFrame_ = -1;
};
