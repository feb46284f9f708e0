/*
 * Turns 16-bit samples into a few numbers that describe how a clip sounds. `analyse` scales the
 * samples to about -1..1, takes peak, RMS and onset straight from the waveform, then builds one
 * spectrum for the brightness and bass figures and counts bursts from the loudness of short
 * frames. Spectra are sums over frames, not averages, so the functions that read them return
 * ratios or the position of a peak rather than raw sums.
 */
#include "tools/soundgen/Analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace soundgen {
namespace {

constexpr std::size_t kFrame = 2048;

// In-place radix-2 transform, unscaled; the size must be a power of two, which `kFrame` is.
void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  // Bit-reversal order, with j counting upwards from its top bit: for n = 8 it runs 0, 4, 2, 6, 1
  // and so on. `i < j` swaps each pair once instead of swapping it back again.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const auto u = a[i + k];
        const auto v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

// Half scale gives about -6 dB; zero gets a finite floor, as its logarithm would be minus
// infinity.
double toDb(double x) { return x > 0 ? 20 * std::log10(x) : -300; }

}  // namespace

double Spectrum::binHz() const { return static_cast<double>(sampleRate) / kFrame; }

std::vector<double> toUnit(std::span<const int16_t> samples) {
  std::vector<double> out;
  out.reserve(samples.size());
  for (int16_t s : samples) out.push_back(s / 32767.0);
  return out;
}

Spectrum spectrum(std::span<const double> samples, int sampleRate) {
  Spectrum s;
  s.sampleRate = sampleRate;
  s.power.assign(kFrame / 2, 0);
  s.magnitude.assign(kFrame / 2, 0);
  std::vector<std::complex<double>> buf(kFrame);
  // Frames start half a frame early: half-overlapping Hann windows then weigh every sample
  // alike, so a click in the first milliseconds counts as much as the middle of the clip.
  const auto size = static_cast<std::ptrdiff_t>(samples.size());
  // Signed, because the first frame starts at -1024 and an unsigned hop would wrap.
  constexpr auto kHop = static_cast<std::ptrdiff_t>(kFrame / 2);
  for (std::ptrdiff_t start = -kHop; start < size; start += kHop) {
    for (std::size_t i = 0; i < kFrame; ++i) {
      const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / kFrame);
      const std::ptrdiff_t at = start + static_cast<std::ptrdiff_t>(i);
      buf[i] = at >= 0 && at < size ? samples[static_cast<std::size_t>(at)] * w : 0.0;
    }
    fft(buf);
    for (std::size_t k = 0; k < kFrame / 2; ++k) {
      const double m = std::abs(buf[k]);
      s.magnitude[k] += m;
      s.power[k] += m * m;
    }
  }
  return s;
}

double centroid(const Spectrum& s) {
  double weighted = 0, total = 0;
  // Bin 0 is skipped: a constant offset is not heard, yet it would pull the result down.
  for (std::size_t k = 1; k < s.magnitude.size(); ++k) {
    weighted += static_cast<double>(k) * s.binHz() * s.magnitude[k];
    total += s.magnitude[k];
  }
  return total > 0 ? weighted / total : 0;
}

double powerShareBelow(const Spectrum& s, double hz) {
  double below = 0, total = 0;
  for (std::size_t k = 1; k < s.power.size(); ++k) {
    total += s.power[k];
    // A bin counts by its centre: at 44100 Hz bins lie 21.5 Hz apart, so a 250 Hz limit takes bins
    // 1 to 11.
    if (static_cast<double>(k) * s.binHz() < hz) below += s.power[k];
  }
  return total > 0 ? below / total : 0;
}

double dominantFrequency(const Spectrum& s) {
  const auto first = static_cast<std::size_t>(std::ceil(40 / s.binHz()));
  std::size_t best = first;
  for (std::size_t k = first; k + 1 < s.power.size(); ++k) {
    if (s.power[k] > s.power[best]) best = k;
  }
  double offset = 0;
  if (best > 0 && best + 1 < s.power.size() && s.power[best] > 0) {
    const double l = std::log(s.power[best - 1] + 1e-30), c = std::log(s.power[best]),
                 r = std::log(s.power[best + 1] + 1e-30);
    // Fits a parabola through the logs of three bins: l = -1, c = 0, r = -2 gives den = -3 and an
    // offset of -0.17, towards the louder left side.
    const double den = l - 2 * c + r;
    if (den < 0) offset = 0.5 * (l - r) / den;
  }
  return (static_cast<double>(best) + offset) * s.binHz();
}

int countBursts(std::span<const double> samples, int sampleRate) {
  const std::size_t frame = std::max<std::size_t>(1, static_cast<std::size_t>(sampleRate / 100));
  std::vector<double> loud;
  for (std::size_t start = 0; start < samples.size(); start += frame) {
    const std::size_t end = std::min(samples.size(), start + frame);
    double sum = 0;
    for (std::size_t i = start; i < end; ++i) sum += samples[i] * samples[i];
    loud.push_back(std::sqrt(sum / static_cast<double>(end - start)));
  }
  const double top = loud.empty() ? 0 : *std::max_element(loud.begin(), loud.end());
  if (top <= 0) return 0;
  int bursts = 0;
  bool armed = true;
  for (double l : loud) {
    // Two thresholds stop flutter from counting twice: with a top of 1, frames of 0.3, 0.2, 0.3
    // are one burst, but 0.3, 0.05, 0.3 are two.
    if (armed && l >= top / 4) {
      ++bursts;
      armed = false;
    } else if (!armed && l < top / 10) {
      armed = true;
    }
  }
  return bursts;
}

ClipStats analyse(std::span<const int16_t> samples, int sampleRate) {
  ClipStats st;
  if (samples.empty() || sampleRate <= 0) return st;
  const std::vector<double> x = toUnit(samples);
  st.duration = static_cast<double>(x.size()) / sampleRate;
  double peak = 0, sum = 0;
  for (double v : x) {
    peak = std::max(peak, std::abs(v));
    sum += v * v;
  }
  st.peakDb = toDb(peak);
  st.rmsDb = toDb(std::sqrt(sum / static_cast<double>(x.size())));
  for (std::size_t i = 0; i < x.size(); ++i) {
    // The peak sample itself passes, so the search always finds one; in silence that is sample 0,
    // an onset of 0 ms.
    if (std::abs(x[i]) >= peak / 2) {
      st.onsetMs = 1000.0 * static_cast<double>(i) / sampleRate;
      break;
    }
  }
  const Spectrum sp = spectrum(x, sampleRate);
  st.centroidHz = centroid(sp);
  st.lowShare = powerShareBelow(sp, 250);
  st.bursts = countBursts(x, sampleRate);
  return st;
}

}  // namespace soundgen
