#pragma once
// Shared helpers of the sound synthesiser tests: the shipped recipe folder, rendering a recipe
// from text, and a few measurements over parts of a clip.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tools/soundgen/Analysis.h"
#include "tools/soundgen/Recipe.h"
#include "tools/soundgen/Synth.h"

namespace soundtest {

inline std::filesystem::path recipeDir() {
#ifdef TIDEMAW_SOUND_RECIPES
  return TIDEMAW_SOUND_RECIPES;
#else
  return std::filesystem::path(TIDEMAW_CONTENT_DIR).parent_path() / "tools" / "sounds";
#endif
}

inline soundgen::Clip render(const std::string& json) { return soundgen::synthesise(soundgen::parseRecipe(json)); }

inline std::vector<double> unit(const soundgen::Clip& c) { return soundgen::toUnit(c.samples); }

// Samples between two fractions of the clip's length.
inline std::span<const double> part(const std::vector<double>& x, double from, double to) {
  const auto a = static_cast<std::size_t>(from * static_cast<double>(x.size()));
  const auto b = static_cast<std::size_t>(to * static_cast<double>(x.size()));
  return std::span<const double>(x).subspan(a, b - a);
}

inline double pitchOf(std::span<const double> x, int sampleRate) {
  return soundgen::dominantFrequency(soundgen::spectrum(x, sampleRate));
}

inline double centroidOf(std::span<const double> x, int sampleRate) {
  return soundgen::centroid(soundgen::spectrum(x, sampleRate));
}

inline double rmsDb(std::span<const double> x) {
  double sum = 0;
  for (double v : x) sum += v * v;
  return 10 * std::log10(sum / static_cast<double>(x.size()) + 1e-30);
}

inline double peakDb(std::span<const double> x) {
  double p = 0;
  for (double v : x) p = std::max(p, std::abs(v));
  return 20 * std::log10(p + 1e-30);
}

// The stretch between the first and the last 10 ms louder than 30 dB under the loudest:
// pitch trends are read there, not in the silence around a sound.
inline std::span<const double> audible(const std::vector<double>& x, int sampleRate) {
  const std::size_t frame = static_cast<std::size_t>(sampleRate / 100);
  std::vector<double> loud;
  for (std::size_t s = 0; s + frame <= x.size(); s += frame) {
    loud.push_back(rmsDb(std::span<const double>(x).subspan(s, frame)));
  }
  const double top = *std::max_element(loud.begin(), loud.end());
  std::size_t first = 0, last = loud.size() - 1;
  while (loud[first] < top - 30) ++first;
  while (loud[last] < top - 30) --last;
  return std::span<const double>(x).subspan(first * frame, (last - first + 1) * frame);
}

// The step from a loop's last sample to its first, against the steps around it: about 1 when
// the loop joins smoothly, large for a click. Quantisation noise is the floor in silence.
inline double seamRoughness(const std::vector<double>& x) {
  const std::size_t n = x.size();
  auto step = [&](std::size_t i) { return x[(i + 1) % n] - x[i % n]; };
  double sum = 0;
  for (std::size_t k = 1; k <= 256; ++k) sum += step(n - 1 - k) * step(n - 1 - k) + step(k - 1) * step(k - 1);
  const double local = std::max(std::sqrt(sum / 512), 2.0 / 32767);
  return std::abs(step(n - 1)) / local;
}

}  // namespace soundtest
