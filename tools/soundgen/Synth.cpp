/*
 * Turns a parsed recipe into finished samples: each layer is expanded into voices, each voice runs
 * through its source, filters and envelope, and the results are summed into one buffer of doubles.
 * That buffer is folded into a loop or faded at its end, then driven, levelled and rounded to 16
 * bits, in that order. Random seeds are derived from the recipe's seed, the layer's index and a
 * stream number, so one layer's draws do not shift another's.
 */
#include "tools/soundgen/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/soundgen/Filter.h"
#include "tools/soundgen/Modulator.h"
#include "tools/soundgen/Noise.h"
#include "tools/soundgen/Oscillator.h"

namespace soundgen {
namespace {

double dbToGain(double db) { return std::pow(10.0, db / 20.0); }

// One note of a layer after notes and repeats are expanded.
struct Voice {
  double at = 0;  // seconds from the clip's start
  double length = 0;
  Sweep freq;
  double pitch = 1;  // factor from the repeat's jitter
  double gainDb = 0;
};

// Length falls back from the note to the layer to what remains of the clip: in a 2 s clip, a layer
// at 0.5 with a note at 0.3 gets 1.2 s. A voice left without length is dropped only after its
// jitter is drawn, so later voices keep their draws.
std::vector<Voice> expand(const Layer& layer, double clipLength, Random& jitter) {
  std::vector<Note> notes = layer.notes;
  if (notes.empty()) notes.push_back(Note{});
  std::vector<Voice> voices;
  for (const Note& n : notes) {
    for (int k = 0; k < layer.repeat.count; ++k) {
      Voice v;
      v.length = n.length > 0 ? n.length : layer.length > 0 ? layer.length : clipLength - layer.at - n.at;
      v.freq = n.freq ? *n.freq : layer.freq;
      v.gainDb = n.gainDb;
      v.at = layer.at + n.at + k * layer.repeat.every;
      // Draw all three even when unused, so one jitter setting does not reshuffle the others.
      const double dt = jitter.bipolar() * layer.repeat.timeJitter;
      const double dp = jitter.bipolar() * layer.repeat.pitchJitter;
      const double dg = jitter.bipolar() * layer.repeat.gainJitter;
      if (k > 0) v.at = std::max(0.0, v.at + dt);  // the first copy keeps its written time
      v.pitch = std::pow(2.0, dp / 12);
      v.gainDb += dg;
      if (v.length > 0) voices.push_back(v);
    }
  }
  return voices;
}

void renderLayer(const Recipe& r, std::size_t index, std::vector<double>& mix) {
  const Layer& layer = r.layers[index];
  const int sr = r.sampleRate;
  const double nyquist = sr / 2.0;
  // For a loop the buffer includes the crossfade tail, so a note without a length sounds on
  // through it: 1 s with a 0.1 s fade counts as 1.1 s here.
  const double clipLength = static_cast<double>(mix.size()) / sr;
  Random jitter(Random::derive(r.seed, index, 1));
  // One noise source runs on from voice to voice, while oscillators, filters and modulators start
  // afresh for each voice.
  Noise noise(layer.wave, Random::derive(r.seed, index, 0), sr);
  const bool tonal = !isNoise(layer.wave);

  const std::vector<Voice> voices = expand(layer, clipLength, jitter);
  for (std::size_t vi = 0; vi < voices.size(); ++vi) {
    const Voice& v = voices[vi];
    std::vector<Oscillator> partials;
    std::vector<double> partialGain;
    for (const Partial& p : layer.partials) {
      partials.emplace_back(layer.wave, layer.duty);
      partialGain.push_back(dbToGain(p.gainDb));
    }
    std::vector<Filter> filters;
    for (const FilterSettings& f : layer.filters) filters.emplace_back(f, sr);
    // Streams 0 and 1 are taken by the layer's noise and jitter, so voice 0 uses 2 and 3, voice 1
    // uses 4 and 5.
    Modulator vibrato(layer.vibrato, Random::derive(r.seed, index, 2 + 2 * vi));
    Modulator tremolo(layer.tremolo, Random::derive(r.seed, index, 3 + 2 * vi));
    const double gain = dbToGain(layer.gainDb + v.gainDb);

    const auto start = static_cast<std::size_t>(std::llround(v.at * sr));
    const auto count = static_cast<std::size_t>(std::llround(v.length * sr));
    for (std::size_t i = 0; i < count && start + i < mix.size(); ++i) {
      const double t = static_cast<double>(i) / sr;
      double s = 0;
      if (tonal) {
        double f = v.freq.at(t, v.length) * v.pitch;
        if (layer.vibrato.active()) f *= std::pow(2.0, layer.vibrato.depth * vibrato.at(t) / 12);
        for (std::size_t p = 0; p < partials.size(); ++p) {
          const double pf = f * layer.partials[p].ratio;
          // A partial at or above half the sample rate would alias, so it is silent for as long as
          // it stays there.
          if (pf < nyquist) s += partials[p].next(pf / sr) * partialGain[p];
        }
      } else {
        s = noise.next();
      }
      for (Filter& f : filters) s = f.process(s, t, v.length);
      double amp = layer.envelope.at(t, v.length) * gain;
      // With a depth of 0.4, a modulator value of 1 gives a factor of 0.6 and -1 gives 1.
      if (layer.tremolo.active()) amp *= 1 - layer.tremolo.depth * (0.5 + 0.5 * tremolo.at(t));
      mix[start + i] += s * amp;
    }
  }
}

}  // namespace

std::vector<double> renderMix(const Recipe& r) {
  const int sr = r.sampleRate;
  const auto length = static_cast<std::size_t>(std::llround(r.duration * sr));
  const auto fade = r.loop ? static_cast<std::size_t>(std::llround(r.loopFade * sr)) : 0;
  std::vector<double> mix(length + fade, 0.0);
  for (std::size_t i = 0; i < r.layers.size(); ++i) renderLayer(r, i, mix);

  if (r.loop) {
    // The rendered tail runs on past the end; blending it into the head makes the last sample
    // lead into the first as if the sound had simply continued.
    for (std::size_t i = 0; i < fade; ++i) {
      // Sine and cosine weights have squares that sum to 1, which holds the power steady across
      // the fade. With a fade of 2 samples the first pair is about 0.38 for the head and 0.92 for
      // the tail.
      const double w = (static_cast<double>(i) + 0.5) / static_cast<double>(fade) * std::numbers::pi / 2;
      mix[i] = mix[i] * std::sin(w) + mix[length + i] * std::cos(w);
    }
    mix.resize(length);
  } else {
    // A note cut off by the clip's end would click: close the last 5 ms.
    const std::size_t close = std::min(mix.size(), static_cast<std::size_t>(0.005 * sr));
    for (std::size_t i = 0; i < close; ++i) mix[mix.size() - 1 - i] *= static_cast<double>(i) / close;
  }
  return mix;
}

Clip synthesise(const Recipe& r) {
  std::vector<double> mix = renderMix(r);
  auto peakOf = [&] {
    double p = 0;
    for (double s : mix) p = std::max(p, std::abs(s));
    return p;
  };
  if (r.driveDb > 0) {
    const double peak = peakOf();
    // Scaling the peak to 1 first makes the saturation depend on driveDb alone, not on how loudly
    // the layers add up: 6 dB puts the peak at about tanh(2), or 0.96. A silent mix gets 0 instead
    // of a division by zero.
    const double g = peak > 0 ? dbToGain(r.driveDb) / peak : 0;
    for (double& s : mix) s = std::tanh(s * g);
  }
  const double ceiling = dbToGain(r.levelDb);
  if (r.normalize) {
    const double peak = peakOf();
    if (peak > 0) {
      for (double& s : mix) s *= ceiling / peak;
    }
  } else {
    for (double& s : mix) s = std::clamp(s, -ceiling, ceiling);
  }
  Clip clip;
  clip.sampleRate = r.sampleRate;
  clip.loop = r.loop;
  clip.samples.reserve(mix.size());
  for (double s : mix) {
    // The range is kept symmetric, so -32768 is not produced; a levelDb above 0 is cut off here.
    clip.samples.push_back(static_cast<int16_t>(std::clamp(std::lround(s * 32767.0), -32767l, 32767l)));
  }
  return clip;
}

}  // namespace soundgen
