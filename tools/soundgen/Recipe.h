#pragma once
// A sound recipe: a few layers of oscillators or noise, shaped by envelopes, sweeps, filters
// and modulation, mixed and levelled into one mono clip. Parsed strictly from JSON so that a
// typo in a recipe stops the build with its path instead of quietly changing a sound.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace soundgen {

// Message is "where: what", e.g. "layers[1].envelope.decy: unknown key".
class RecipeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Wave { sine, square, saw, triangle, white, pink, brown };
bool isNoise(Wave w);

// A value that moves from `from` to `to` over `over` seconds (0: the whole note), then holds.
struct Sweep {
  double from = 0;
  double to = 0;
  bool exponential = true;
  double over = 0;
  double at(double seconds, double noteLength) const;
};

struct Envelope {
  double attack = 0.002;  // seconds
  double decay = 0;       // seconds
  double sustain = 1;     // level 0..1
  double release = 0.002; // seconds
  double curve = 1;       // exponent of the decay and release slopes; >1 falls faster
  // Gain at `t` seconds into a note `length` seconds long (0 outside it).
  double at(double t, double length) const;
};

struct Modulation {
  double rate = 0;      // Hz
  double depth = 0;     // vibrato: semitones; tremolo: 0..1 of the amplitude
  bool random = false;  // smooth random wobble instead of a sine
  bool active() const { return rate > 0 && depth > 0; }
};

enum class FilterType { lowpass, highpass, bandpass };

struct FilterSettings {
  FilterType type = FilterType::lowpass;
  Sweep freq;     // cut-off or centre, Hz
  double q = 1;   // band-pass only
  int order = 1;  // one-pole stages in a row (low and high pass)
};

struct Note {
  double at = 0;      // seconds from the layer's start
  double length = 0;  // seconds; 0: the layer's length
  std::optional<Sweep> freq;
  double gainDb = 0;
};

struct Repeat {
  int count = 1;
  double every = 0;       // seconds between copies
  double timeJitter = 0;  // seconds, ±
  double pitchJitter = 0; // semitones, ±
  double gainJitter = 0;  // dB, ±
};

struct Partial {
  double ratio = 1;
  double gainDb = 0;
};

struct Layer {
  std::string name;  // for error messages and the docs only
  Wave wave = Wave::sine;
  Sweep freq{440, 440, true, 0};
  double duty = 0.5;
  std::vector<Partial> partials{{1, 0}};
  double gainDb = 0;
  double at = 0;      // seconds from the clip's start
  double length = 0;  // seconds each note sounds unless it says otherwise; 0: to the clip's end
  Envelope envelope;
  Modulation vibrato;
  Modulation tremolo;
  std::vector<FilterSettings> filters;
  std::vector<Note> notes;  // empty: one note over the whole layer
  Repeat repeat;
};

struct Recipe {
  int sampleRate = 22050;
  double duration = 1;      // seconds of the finished clip
  bool loop = false;
  double loopFade = 0.1;    // seconds of crossfade across the seam of a loop
  uint64_t seed = 1;
  double levelDb = -1;      // peak of the finished clip, dBFS
  bool normalize = true;    // scale the peak to `levelDb`; otherwise only limit to it
  double driveDb = 0;       // soft saturation before levelling; 0 = none
  std::vector<Layer> layers;
};

// Throws RecipeError.
Recipe parseRecipe(std::string_view jsonText);
// Throws RecipeError whose message starts with the file's path.
Recipe loadRecipe(const std::filesystem::path& file);

// "A4" = 440 Hz, "C#5", "Eb3"; nullopt when the text is not a note name.
std::optional<double> noteFrequency(std::string_view name);

}  // namespace soundgen
