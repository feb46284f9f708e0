#pragma once
// Pointer taps for tests and scripted runs: the same path a player's finger takes, through
// eng::input() and the event system, one frame down and one frame up.
#include <string_view>

#include "engine/core/Math.h"

namespace eng {

class GameObject;
class Simulation;

namespace ui {

// Presses and releases the pointer over the centre of the element at `path` (two frames).
// Returns the object of the button or slider that got the click, or null (nothing there,
// covered by something that does not click, not pressable, no event system). The topmost
// element under that point gets it, which need not be the one at `path`.
GameObject* click(Simulation& sim, std::string_view path);
// The same at a screen point (pixels, top-left origin).
GameObject* tap(Simulation& sim, vec2 screen);
// The centre of the element at `path` on screen; false when there is none under a canvas.
bool centreOf(Simulation& sim, std::string_view path, vec2& out);

}  // namespace ui
}  // namespace eng
