#pragma once
// Measurements that stand in for listening: how long, how loud, how bright, how sharp the
// attack, how much bass, and which pitch dominates a stretch.
#include <cstdint>
#include <span>
#include <vector>

namespace soundgen {

struct Spectrum {
  int sampleRate = 0;
  std::vector<double> power;      // per bin, summed over frames
  std::vector<double> magnitude;  // per bin, summed over frames
  double binHz() const;
};

struct ClipStats {
  double duration = 0;  // seconds
  double peakDb = -300; // dBFS
  double rmsDb = -300;  // dBFS over the whole clip
  double centroidHz = 0;
  double onsetMs = 0;   // time until the signal first reaches half its peak
  double lowShare = 0;  // share of the power below 250 Hz
  int bursts = 0;
};

std::vector<double> toUnit(std::span<const int16_t> samples);

// Hann-windowed 2048-point frames, half overlapping, zero-padded at both ends.
Spectrum spectrum(std::span<const double> samples, int sampleRate);

double centroid(const Spectrum& s);
double powerShareBelow(const Spectrum& s, double hz);
// The strongest bin above 40 Hz, refined between bins.
double dominantFrequency(const Spectrum& s);

// Separate sounds in a row (steps, chews, calls): rises of the 10 ms loudness above a quarter
// of its top, each after a fall below a tenth.
int countBursts(std::span<const double> samples, int sampleRate);

ClipStats analyse(std::span<const int16_t> samples, int sampleRate);

}  // namespace soundgen
