/*
 * Translates SDL keyboard and mouse events into Input calls. Direction keys go through four held
 * flags, from which both axes are recomputed after each change, while action keys and the pointer
 * are passed straight on. The flags outlive the event that set them, so they need releaseAll when
 * the key-up may never arrive.
 */
#include "engine/desktop/SdlInput.h"

#include <SDL.h>

namespace eng {

void SdlInput::axes(Input& input) {
  // Opposite flags cancel: left and right held together give 1 - 1 = 0, right alone gives 1.
  input.setAxis("Horizontal", "keyboard", float(right_) - float(left_));
  input.setAxis("Vertical", "keyboard", float(up_) - float(down_));
}

void SdlInput::releaseAll(Input& input) {
  left_ = right_ = up_ = down_ = false;
  axes(input);
  for (const char* b : {"Jump", "Fire", "Cancel"}) input.setButton(b, false);
}

void SdlInput::handle(const SDL_Event& e, Input& input, float pointScale) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) return;
      const bool down = e.type == SDL_KEYDOWN;
      switch (e.key.keysym.scancode) {
        case SDL_SCANCODE_LEFT: case SDL_SCANCODE_A: left_ = down; break;
        case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_D: right_ = down; break;
        case SDL_SCANCODE_UP: case SDL_SCANCODE_W: up_ = down; break;
        case SDL_SCANCODE_DOWN: case SDL_SCANCODE_S: down_ = down; break;
        case SDL_SCANCODE_SPACE: input.setButton("Jump", down); return;
        case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_F: input.setButton("Fire", down); return;
        case SDL_SCANCODE_ESCAPE: input.setButton("Cancel", down); return;
        default: return;
      }
      // Only the direction keys get here; the other keys have already returned.
      axes(input);
      return;
    }
    case SDL_MOUSEMOTION:
      input.movePointer({float(e.motion.x) * pointScale, float(e.motion.y) * pointScale});
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) {
        input.setPointer(e.type == SDL_MOUSEBUTTONDOWN, {float(e.button.x) * pointScale, float(e.button.y) * pointScale});
      }
      return;
    default:
      return;
  }
}

}  // namespace eng
