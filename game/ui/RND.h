#pragma once

namespace Lib {

// A logged coin flip for trying things out; nothing in the game calls it.
class RND {
 public:
  RND() = delete;
  static bool FlipCoin();
  // The rule on one draw in [0, 1]: heads above one half.
  static bool Heads(float drawn) { return drawn > 0.5f; }
};

}  // namespace Lib
