/*
 * Reads a JSON recipe into checked settings and evaluates the curves those settings describe.
 * `parseRecipe` works from the top level down to layers, filters, notes and sweeps, reading
 * objects through `Fields`, which checks values and finally rejects keys nobody asked for. The
 * first problem throws a `RecipeError` that says where it lies, and `loadRecipe` puts the file
 * name in front. Sample rate, duration and loop settings have to be read before the layers, whose
 * limits derive from them. `Sweep::at` and `Envelope::at` turn the stored settings into a value at
 * a given time and lean on the ranges checked during parsing.
 */
#include "tools/soundgen/Recipe.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace soundgen {
namespace {

using nlohmann::json;

// `[[noreturn]]` lets functions that return a value, such as `parseWave`, end in a call to this.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw RecipeError(where + ": " + what);
}

std::string show(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// One JSON object, read key by key; `finish` rejects the keys nobody asked for, so a typo
// is an error rather than a silently ignored setting.
class Fields {
 public:
  Fields(const json& j, std::string path) : j_(j), path_(std::move(path)) {
    if (!j_.is_object()) fail(path_, "must be an object");
  }

  const std::string& path() const { return path_; }
  // Inside layers[0] the key freq becomes layers[0].freq; at the top level it stays freq.
  std::string at(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }

  // Notes the key even when it is absent, since `finish` both accepts and lists what was asked
  // for. An optional key must therefore be looked up on every path that reaches `finish`, or a
  // recipe using it is refused.
  const json* find(const std::string& key) {
    known_.push_back(key);
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }

  double number(const std::string& key, double fallback, double lo, double hi) {
    const json* v = find(key);
    return v ? checkedNumber(*v, at(key), lo, hi) : fallback;
  }

  bool boolean(const std::string& key, bool fallback) {
    const json* v = find(key);
    if (!v) return fallback;
    if (!v->is_boolean()) fail(at(key), "must be true or false");
    return v->get<bool>();
  }

  std::string text(const std::string& key, const std::string& fallback) {
    const json* v = find(key);
    if (!v) return fallback;
    if (!v->is_string()) fail(at(key), "must be a text");
    return v->get<std::string>();
  }

  void finish() const {
    for (auto it = j_.begin(); it != j_.end(); ++it) {
      if (std::find(known_.begin(), known_.end(), it.key()) != known_.end()) continue;
      std::string list;
      for (const auto& k : known_) list += (list.empty() ? "" : ", ") + k;
      fail(at(it.key()), "unknown key (known here: " + list + ")");
    }
  }

  // Static so that list elements, which have no key, can use it too. Both ends of the range are
  // allowed.
  static double checkedNumber(const json& v, const std::string& where, double lo, double hi) {
    if (!v.is_number()) fail(where, "must be a number");
    const double d = v.get<double>();
    // Written as a negation so that a NaN, which fails both comparisons, is refused as well.
    if (!(d >= lo && d <= hi)) {
      fail(where, "must be between " + show(lo) + " and " + show(hi) + ", got " + show(d));
    }
    return d;
  }

 private:
  // Only a reference: the parsed document must outlive this object.
  const json& j_;
  std::string path_;
  std::vector<std::string> known_;
};

struct Limits {
  double nyquist;
};

double frequencyValue(const json& v, const std::string& where, const Limits& lim) {
  if (v.is_string()) {
    auto f = noteFrequency(v.get<std::string>());
    if (!f) fail(where, "\"" + v.get<std::string>() + "\" is not a note name such as \"A4\" or \"C#5\"");
    // A note can be too high for the rate: F9, about 11175 Hz, passes at 44100 Hz but not at
    // 22050, where the limit is 11025.
    if (*f >= lim.nyquist) fail(where, "note " + v.get<std::string>() + " is above half the sample rate");
    return *f;
  }
  if (!v.is_number()) fail(where, "must be a frequency in Hz or a note name");
  const double d = v.get<double>();
  if (!(d > 0 && d < lim.nyquist)) {
    fail(where, "must be above 0 and below half the sample rate (" + show(lim.nyquist) + " Hz), got " + show(d));
  }
  return d;
}

// A number, a note name, or {"from", "to", "curve": "exp"|"linear", "over"}.
Sweep parseSweep(const json& v, const std::string& where, const Limits& lim) {
  if (!v.is_object()) {
    const double f = frequencyValue(v, where, lim);
    // Equal ends make `Sweep::at` return the value at once, so the other two fields play no part.
    return Sweep{f, f, true, 0};
  }
  Fields o(v, where);
  Sweep s;
  const json* from = o.find("from");
  const json* to = o.find("to");
  if (!from) fail(where, "a sweep needs \"from\"");
  if (!to) fail(where, "a sweep needs \"to\"");
  s.from = frequencyValue(*from, o.at("from"), lim);
  s.to = frequencyValue(*to, o.at("to"), lim);
  const std::string curve = o.text("curve", "exp");
  if (curve != "exp" && curve != "linear") fail(o.at("curve"), "must be \"exp\" or \"linear\", got \"" + curve + "\"");
  s.exponential = curve == "exp";
  s.over = o.number("over", 0, 0, 60);
  o.finish();
  return s;
}

Wave parseWave(const std::string& name, const std::string& where) {
  static const std::pair<const char*, Wave> kWaves[] = {
      {"sine", Wave::sine},   {"square", Wave::square}, {"saw", Wave::saw},   {"triangle", Wave::triangle},
      {"noise", Wave::white}, {"white", Wave::white},   {"pink", Wave::pink}, {"brown", Wave::brown}};
  for (const auto& [n, w] : kWaves) {
    if (name == n) return w;
  }
  fail(where, "unknown wave \"" + name + "\" (sine, square, saw, triangle, noise, white, pink, brown)");
}

// The list form has no place for `curve`, which keeps its default; the object form keeps the
// default of each key left out.
Envelope parseEnvelope(const json& v, const std::string& where) {
  Envelope e;
  if (v.is_array()) {  // [attack, decay, sustain, release]
    if (v.size() != 4) fail(where, "an envelope list is [attack, decay, sustain, release]");
    e.attack = Fields::checkedNumber(v[0], where + "[0]", 0, 60);
    e.decay = Fields::checkedNumber(v[1], where + "[1]", 0, 60);
    e.sustain = Fields::checkedNumber(v[2], where + "[2]", 0, 1);
    e.release = Fields::checkedNumber(v[3], where + "[3]", 0, 60);
    return e;
  }
  Fields o(v, where);
  e.attack = o.number("attack", e.attack, 0, 60);
  e.decay = o.number("decay", e.decay, 0, 60);
  e.sustain = o.number("sustain", e.sustain, 0, 1);
  e.release = o.number("release", e.release, 0, 60);
  e.curve = o.number("curve", e.curve, 0.1, 10);
  o.finish();
  return e;
}

Modulation parseModulation(const json& v, const std::string& where, double maxDepth) {
  Fields o(v, where);
  Modulation m;
  m.rate = o.number("rate", 0, 0, 200);
  m.depth = o.number("depth", 0, 0, maxDepth);
  m.random = o.boolean("random", false);
  o.finish();
  return m;
}

FilterSettings parseFilter(const json& v, const std::string& where, const Limits& lim) {
  Fields o(v, where);
  FilterSettings f;
  const std::string type = o.text("type", "");
  if (type == "lowpass") f.type = FilterType::lowpass;
  else if (type == "highpass") f.type = FilterType::highpass;
  else if (type == "bandpass") f.type = FilterType::bandpass;
  else fail(o.at("type"), "must be \"lowpass\", \"highpass\" or \"bandpass\", got \"" + type + "\"");
  const json* freq = o.find("freq");
  if (!freq) fail(where, "a filter needs \"freq\"");
  f.freq = parseSweep(*freq, o.at("freq"), lim);
  const json* q = o.find("q");
  // A q on another type is refused rather than ignored, since `Filter` would make no use of it.
  if (q) {
    if (f.type != FilterType::bandpass) fail(o.at("q"), "only a bandpass has a q");
    f.q = Fields::checkedNumber(*q, o.at("q"), 0.1, 100);
  }
  const json* order = o.find("order");
  if (order) {
    if (f.type == FilterType::bandpass) fail(o.at("order"), "a bandpass has no order");
    // The upper limit of 4 matches the four one-pole states in `Filter`; a higher order would
    // index past them.
    f.order = static_cast<int>(Fields::checkedNumber(*order, o.at("order"), 1, 4));
    // The cast cuts 2.5 down to 2, which no longer equals the number given.
    if (f.order != order->get<double>()) fail(o.at("order"), "must be a whole number");
  }
  o.finish();
  return f;
}

int wholeNumber(Fields& o, const std::string& key, int fallback, int lo, int hi) {
  const json* v = o.find(key);
  if (!v) return fallback;
  const double d = Fields::checkedNumber(*v, o.at(key), lo, hi);
  if (d != std::floor(d)) fail(o.at(key), "must be a whole number");
  return static_cast<int>(d);
}

Layer parseLayer(const json& v, const std::string& where, const Limits& lim, double clipLength) {
  if (!v.is_object()) fail(where, "must be an object");
  Layer l;
  // The name is read ahead of `Fields` because it becomes part of the path in later messages, such
  // as layers[2] "wind".freq.
  if (auto name = v.find("name"); name != v.end()) {
    if (!name->is_string()) fail(where + ".name", "must be a text");
    l.name = name->get<std::string>();
  }
  const std::string path = l.name.empty() ? where : where + " \"" + l.name + "\"";
  Fields f(v, path);
  // Looked up again only to mark the key as known.
  f.find("name");

  const json* wave = f.find("wave");
  if (!wave) fail(path, "a layer needs \"wave\"");
  if (!wave->is_string()) fail(f.at("wave"), "must be a text");
  l.wave = parseWave(wave->get<std::string>(), f.at("wave"));
  const bool tonal = !isNoise(l.wave);

  const json* freq = f.find("freq");
  const json* duty = f.find("duty");
  const json* partials = f.find("partials");
  const json* vibrato = f.find("vibrato");
  if (!tonal) {
    for (const char* key : {"freq", "duty", "partials", "vibrato"}) {
      if (v.contains(key)) fail(f.at(key), "noise has no pitch; shape it with filters");
    }
  }
  if (tonal && !freq) fail(path, "a " + wave->get<std::string>() + " layer needs \"freq\"");
  if (freq) l.freq = parseSweep(*freq, f.at("freq"), lim);
  if (duty) {
    if (l.wave != Wave::square) fail(f.at("duty"), "only a square wave has a duty");
    l.duty = Fields::checkedNumber(*duty, f.at("duty"), 0.05, 0.95);
  }
  if (partials) {
    if (!partials->is_array() || partials->empty() || partials->size() > 16) {
      fail(f.at("partials"), "must be a list of 1 to 16 [ratio, gain dB] pairs");
    }
    // The list given replaces whatever partials `Layer` starts with instead of adding to them.
    l.partials.clear();
    for (std::size_t i = 0; i < partials->size(); ++i) {
      const json& p = (*partials)[i];
      const std::string pw = f.at("partials") + "[" + std::to_string(i) + "]";
      if (!p.is_array() || p.size() != 2) fail(pw, "must be [ratio, gain dB]");
      l.partials.push_back({Fields::checkedNumber(p[0], pw + "[0]", 0.01, 64),
                            Fields::checkedNumber(p[1], pw + "[1]", -120, 24)});
    }
  }
  if (vibrato) l.vibrato = parseModulation(*vibrato, f.at("vibrato"), 24);

  l.gainDb = f.number("gain", 0, -120, 24);
  l.at = f.number("at", 0, 0, 60);
  if (l.at >= clipLength) fail(f.at("at"), "starts after the clip ends (" + show(clipLength) + " s)");
  l.length = f.number("length", 0, 0, 60);
  if (const json* e = f.find("envelope")) l.envelope = parseEnvelope(*e, f.at("envelope"));
  if (const json* t = f.find("tremolo")) l.tremolo = parseModulation(*t, f.at("tremolo"), 1);

  if (const json* filters = f.find("filters")) {
    if (!filters->is_array() || filters->size() > 8) fail(f.at("filters"), "must be a list of at most 8 filters");
    for (std::size_t i = 0; i < filters->size(); ++i) {
      l.filters.push_back(parseFilter((*filters)[i], f.at("filters") + "[" + std::to_string(i) + "]", lim));
    }
  }

  if (const json* notes = f.find("notes")) {
    if (!notes->is_array() || notes->empty() || notes->size() > 1000) {
      fail(f.at("notes"), "must be a list of 1 to 1000 notes");
    }
    for (std::size_t i = 0; i < notes->size(); ++i) {
      Fields n((*notes)[i], f.at("notes") + "[" + std::to_string(i) + "]");
      Note note;
      note.at = n.number("at", 0, 0, 60);
      // Note times count from the layer's own start: in a 2 s clip, a layer at 1.5 with a note at
      // 0.6 begins at 2.1 and is refused.
      if (l.at + note.at >= clipLength) fail(n.at("at"), "starts after the clip ends (" + show(clipLength) + " s)");
      note.length = n.number("length", 0, 0, 60);
      if (const json* nf = n.find("freq")) {
        if (!tonal) fail(n.at("freq"), "noise has no pitch; shape it with filters");
        note.freq = parseSweep(*nf, n.at("freq"), lim);
      }
      note.gainDb = n.number("gain", 0, -120, 24);
      n.finish();
      l.notes.push_back(note);
    }
  }

  if (const json* r = f.find("repeat")) {
    Fields rf(*r, f.at("repeat"));
    l.repeat.count = wholeNumber(rf, "count", 1, 1, 1000);
    l.repeat.every = rf.number("every", 0, 0, 60);
    l.repeat.timeJitter = rf.number("timeJitter", 0, 0, 10);
    l.repeat.pitchJitter = rf.number("pitchJitter", 0, 0, 24);
    l.repeat.gainJitter = rf.number("gainJitter", 0, 0, 60);
    rf.finish();
    // A count of 1 may leave out `every`; with more, a spacing of 0 would set no distance between
    // the copies.
    if (l.repeat.count > 1 && l.repeat.every <= 0) fail(rf.at("every"), "a repeat of more than one needs \"every\" > 0");
    if (!tonal && l.repeat.pitchJitter > 0) fail(rf.at("pitchJitter"), "noise has no pitch to jitter");
  }
  // Keeps a runaway recipe from stalling the build.
  if (std::max<std::size_t>(1, l.notes.size()) * static_cast<std::size_t>(l.repeat.count) > 10000) {
    fail(path, "more than 10000 notes once repeated");
  }
  // Must stay after the last lookup, or a valid key read later would be reported as unknown.
  f.finish();
  return l;
}

}  // namespace

// Everything else counts as tonal, and `parseLayer` then demands a freq; a new noise colour has to
// be added here.
bool isNoise(Wave w) { return w == Wave::white || w == Wave::pink || w == Wave::brown; }

double Sweep::at(double seconds, double noteLength) const {
  if (from == to) return from;
  const double span = over > 0 ? over : noteLength;
  // A zero span jumps straight to the end value; once the span is over, the clamp holds it there.
  const double x = span > 0 ? std::clamp(seconds / span, 0.0, 1.0) : 1.0;
  // From 200 to 800 Hz, halfway gives 400 on the exponential curve, which moves evenly in pitch,
  // and 500 on the linear one. The division and the power need a `from` above 0, which
  // `frequencyValue` ensures for parsed sweeps.
  return exponential ? from * std::pow(to / from, x) : from + (to - from) * x;
}

double Envelope::at(double t, double length) const {
  // The end is exclusive, and a length of 0 or less gives silence throughout, so `length` is above
  // 0 from here on.
  if (t < 0 || t >= length) return 0;
  double a = attack, d = decay, r = release;
  const double total = a + d + r;
  if (total > length) {  // squeeze the stages into a short note, keeping their proportions
    // Attack 0.1, decay 0.2 and release 0.3 in a 0.3 s note give k = 0.5, so 0.05, 0.1 and 0.15,
    // with no sustained part left.
    const double k = length / total;
    a *= k, d *= k, r *= k;
  }
  const double releaseStart = length - r;
  // With no release this starts at `length`, which t does not reach, so r is not zero in the
  // division; the attack and decay tests below guard their divisions the same way.
  if (t >= releaseStart) {
    return sustain * std::pow(1 - (t - releaseStart) / r, curve);
  }
  if (t < a) return t / a;
  if (t < a + d) return sustain + (1 - sustain) * std::pow(1 - (t - a) / d, curve);
  return sustain;
}

// Counts semitones from A4: C#5 is one octave up, 12, plus 1, minus 9, so 4 steps or about 554 Hz.
// Cb4 comes out as B3, since the flat simply goes below the octave's C.
std::optional<double> noteFrequency(std::string_view name) {
  static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  if (name.size() < 2 || name.size() > 4) return std::nullopt;
  const char letter = name[0];
  if (letter < 'A' || letter > 'G') return std::nullopt;
  int semitone = kSemitone[letter - 'A'];
  std::size_t i = 1;
  if (name[i] == '#') ++semitone, ++i;
  else if (name[i] == 'b') --semitone, ++i;
  // A bare C# ends here, before the next read would go past the text.
  if (i >= name.size()) return std::nullopt;
  int octave = 0;
  bool negative = false;
  if (name[i] == '-') negative = true, ++i;
  // Exactly one digit may be left. The size test comes first so that a trailing minus, as in C-,
  // is not followed by a read past the end.
  if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return std::nullopt;
  octave = (name[i] - '0') * (negative ? -1 : 1);
  const int fromA4 = (octave - 4) * 12 + semitone - 9;
  return 440.0 * std::pow(2.0, fromA4 / 12.0);
}

Recipe parseRecipe(std::string_view jsonText) {
  json j;
  try {
    // The last two arguments ask for exceptions on bad input and let recipes contain comments.
    j = json::parse(jsonText.begin(), jsonText.end(), nullptr, true, true);
  } catch (const json::parse_error& e) {
    std::string what = e.what();
    const auto cut = what.find("] ");  // drop the library's "[json.exception...]" prefix
    fail("json", cut == std::string::npos ? what : what.substr(cut + 2));
  }
  Fields o(j, "");
  Recipe r;
  o.text("description", "");  // free text for the people editing the recipe
  const json* rate = o.find("sampleRate");
  if (rate) {
    if (!rate->is_number_integer() || (rate->get<int>() != 22050 && rate->get<int>() != 44100)) {
      fail("sampleRate", "must be 22050 or 44100");
    }
    r.sampleRate = rate->get<int>();
  }
  const json* duration = o.find("duration");
  if (!duration) fail("duration", "missing: the clip's length in seconds");
  r.duration = Fields::checkedNumber(*duration, "duration", 0.01, 60);
  r.loop = o.boolean("loop", false);
  const json* fade = o.find("loopFade");
  if (fade) {
    if (!r.loop) fail("loopFade", "only a loop has a seam to fade");
    r.loopFade = Fields::checkedNumber(*fade, "loopFade", 0.001, 10);
  }
  // Checked even when loopFade is left out, so a short loop may have to set a smaller fade than
  // the default.
  if (r.loop && r.loopFade > r.duration / 2) fail("loopFade", "must be at most half the duration");
  if (const json* seed = o.find("seed")) {
    if (!seed->is_number_unsigned()) fail("seed", "must be a whole number >= 0");
    r.seed = seed->get<uint64_t>();
  }
  r.levelDb = o.number("level", r.levelDb, -60, 0);
  r.normalize = o.boolean("normalize", r.normalize);
  r.driveDb = o.number("drive", r.driveDb, 0, 40);

  const json* layers = o.find("layers");
  if (!layers) fail("layers", "missing: a list of at least one layer");
  if (!layers->is_array() || layers->empty() || layers->size() > 64) fail("layers", "must be a list of 1 to 64 layers");
  const Limits lim{r.sampleRate / 2.0};
  // A loop gets extra time for its fade: 2 s with a 0.1 s fade lets layers and notes start
  // anywhere before 2.1 s.
  const double renderLength = r.duration + (r.loop ? r.loopFade : 0);
  for (std::size_t i = 0; i < layers->size(); ++i) {
    r.layers.push_back(parseLayer((*layers)[i], "layers[" + std::to_string(i) + "]", lim, renderLength));
  }
  o.finish();
  return r;
}

Recipe loadRecipe(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw RecipeError(file.string() + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return parseRecipe(text.str());
  } catch (const RecipeError& e) {
    // The file goes in front of the path inside it, giving for example wind.json: layers[0].freq:
    // and then the reason.
    throw RecipeError(file.string() + ": " + e.what());
  }
}

}  // namespace soundgen
