// The downloaded cross-promotion list.
#include <cstdlib>
#include <string_view>

#include "game/ads/CrossPromoBanner.h"
#include "tests/fuzz/FuzzTarget.h"

// Aborts when a parsed list exceeds the cap, so the fuzzer sees a broken bound as a crash.
TIDEMAW_FUZZ_TARGET(cross_promo) {
  const auto games = CrossPromoBanner::ParseList(std::string_view(reinterpret_cast<const char*>(data), size));
  if (games.size() > CrossPromoBanner::kMaxGames) std::abort();
  return 0;
}
