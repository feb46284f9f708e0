/*
 * Draws one engine random value, logs it, and lets Heads decide the flip from it.
 */
#include "game/ui/RND.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Engine.h"
#include "engine/platform/Random.h"

namespace Lib {

bool RND::FlipCoin() {
  const float drawn = eng::random().value();
  eng::log::info("RND.FlipCoin: " + std::to_string(drawn));
  return Heads(drawn);
}

}  // namespace Lib
