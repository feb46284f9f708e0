#pragma once
// Keyboard and mouse events into eng::Input: arrows/WASD as the "Horizontal" and
// "Vertical" axes, Space "Jump", left Ctrl or F "Fire", Escape "Cancel", the left mouse
// button and the mouse position as the pointer.
#include "engine/platform/Input.h"

union SDL_Event;

namespace eng {

class SdlInput {
 public:
  // `pointScale` turns window points into UI screen units (drawable / window size).
  void handle(const SDL_Event& e, Input& input, float pointScale);
  // Forgets held keys (focus lost): nothing stays pressed while the player is away.
  void releaseAll(Input& input);

 private:
  void axes(Input& input);
  bool left_ = false, right_ = false, up_ = false, down_ = false;
};

}  // namespace eng
