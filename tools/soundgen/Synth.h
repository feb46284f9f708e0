#pragma once
// Renders a recipe into 16-bit mono samples: layers mixed, a loop's seam crossfaded, optional
// saturation, then levelled to the recipe's peak.
#include <cstdint>
#include <vector>

#include "tools/soundgen/Recipe.h"

namespace soundgen {

struct Clip {
  int sampleRate = 22050;
  bool loop = false;
  std::vector<int16_t> samples;
};

// The mix before levelling, full scale 1.0; a loop is already folded to `duration`.
std::vector<double> renderMix(const Recipe& recipe);

Clip synthesise(const Recipe& recipe);

}  // namespace soundgen
