/*
 * Renders short JSON sound recipes and judges the result by measurement, mostly without comparing
 * against stored samples. A helper wraps a layer in a full recipe, the support header's render
 * turns it into a clip, and unit gives the same samples as doubles for the pitch, level and
 * spectrum checks. One large table covers waves, filters, sweeps, envelopes, notes and levels. The
 * tests after it cover what one clip alone can't show: repeatability, independence of layers, a
 * smooth loop seam and a faded end.
 */
#include "tools/soundgen/Synth.h"

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/tools/SoundTestSupport.h"

namespace {

using soundtest::render;
using soundtest::unit;

// One second at 22.05 kHz unless `top` says otherwise.
std::string oneLayer(const std::string& layer, const std::string& top = "") {
  // The default is left out when `top` brings its own duration, so the recipe never holds that key
  // twice.
  const std::string duration = top.find("\"duration\"") == std::string::npos ? "\"duration\": 1, " : "";
  // `top` is pasted in as raw text before "layers", so a non-empty one has to end with a comma.
  // `layer` may hold several layers joined by commas. The seed is fixed at 5, which keeps the
  // noise recipes repeatable from run to run.
  return "{ " + duration + "\"seed\": 5, " + top + " \"layers\": [ " + layer + " ] }";
}

// What a recipe must sound like, measured on the rendered clip.
struct Expect {
  const char* what;
  std::string recipe;
  // Gets the clip for checks on its rate, length or stored samples, and the unit samples for
  // everything measured in dB or Hz.
  std::function<void(const soundgen::Clip&, const std::vector<double>&)> check;
};

TEST(Synth, RecipePropertiesTable) {
  using namespace soundtest;
  const int sr = 22050;
  // The rate is fixed here, so this shorthand only suits clips at the default rate; the 44.1 kHz
  // row passes its own rate to pitchOf instead.
  const auto c = [](const std::vector<double>& x) { return centroidOf(x, 22050); };
  // Expected figures follow from the maths of each sound. In the tremolo row, for example, a
  // sine-shaped gain swinging between 0 and 1 has a mean square of 3/8, which costs 10*log10(8/3)
  // = 4.26 dB on top of the plain sine's 3.01.
  const Expect table[] = {
      {"sine: one clean line, crest 3 dB", oneLayer(R"({ "wave": "sine", "freq": 440 })"),
       [&](const soundgen::Clip&, const std::vector<double>& x) {
         EXPECT_NEAR(pitchOf(x, sr), 440, 3);
         EXPECT_NEAR(c(x), 440, 40);
         // A sine's RMS is its peak divided by the square root of 2, and 20*log10(1.414) = 3.01
         // dB.
         EXPECT_NEAR(peakDb(x) - rmsDb(x), 3.01, 0.2);
       }},
      {"square: loud for its peak, odd harmonics", oneLayer(R"({ "wave": "square", "freq": 440 })"),
       [&](const soundgen::Clip&, const std::vector<double>& x) {
         EXPECT_NEAR(pitchOf(x, sr), 440, 3);
         // An ideal square stays at its peak all the time, a crest of 0 dB; the limit leaves 1 dB
         // of room.
         EXPECT_LT(peakDb(x) - rmsDb(x), 1.0);
         EXPECT_GT(c(x), 2000);
       }},
      {"saw: bright, pitched", oneLayer(R"({ "wave": "saw", "freq": 440 })"),
       [&](const soundgen::Clip&, const std::vector<double>& x) {
         EXPECT_NEAR(pitchOf(x, sr), 440, 3);
         EXPECT_GT(c(x), 1000);
       }},
      {"triangle: crest 4.8 dB, dull", oneLayer(R"({ "wave": "triangle", "freq": 440 })"),
       [&](const soundgen::Clip&, const std::vector<double>& x) {
         EXPECT_NEAR(pitchOf(x, sr), 440, 3);
         // A triangle's RMS is its peak divided by the square root of 3, which gives 4.77 dB.
         EXPECT_NEAR(peakDb(x) - rmsDb(x), 4.77, 0.3);
         EXPECT_LT(c(x), 1000);
       }},
      {"white noise: centroid near a quarter of the rate", oneLayer(R"({ "wave": "white" })"),
       [&](const soundgen::Clip&, const std::vector<double>& x) { EXPECT_NEAR(c(x), sr / 4.0, 400); }},
      {"pink noise: darker than white", oneLayer(R"({ "wave": "pink" })"),
       [&](const soundgen::Clip&, const std::vector<double>& x) {
         // White noise centres near 5512 Hz, half of the 11025 Hz band. These two bounds put pink
         // below that and above the 2500 Hz limit of the brown row, so the three noises can't swap
         // places unnoticed.
         EXPECT_GT(c(x), 2500);
         EXPECT_LT(c(x), 4500);
       }},
      {"brown noise: darker than pink", oneLayer(R"({ "wave": "brown" })"),
       [&](const soundgen::Clip&, const std::vector<double>& x) { EXPECT_LT(c(x), 2500); }},
      {"low pass darkens, two stages more",
       oneLayer(R"({ "wave": "white", "filters": [ { "type": "lowpass", "freq": 500 } ] })"),
       [&](const soundgen::Clip&, const std::vector<double>& x) {
         // A row holds one recipe, so the two-stage version is rendered here. It differs only in
         // "order", which makes the ratio below a measure of the second stage alone.
         const auto two = unit(render(oneLayer(
             R"({ "wave": "white", "filters": [ { "type": "lowpass", "freq": 500, "order": 2 } ] })")));
         EXPECT_LT(c(x), 3500);
         EXPECT_LT(c(two), c(x) * 0.7);
       }},
      {"high pass removes the lows",
       oneLayer(R"({ "wave": "white", "filters": [ { "type": "highpass", "freq": 3000, "order": 2 } ] })"),
       [&](const soundgen::Clip&, const std::vector<double>& x) {
         // Unfiltered white noise would have about 500 / 11025 = 4.5% of its power down here.
         EXPECT_LT(soundgen::powerShareBelow(soundgen::spectrum(x, sr), 500), 0.01);
         // Flat noise from 3000 to 11025 Hz would centre near 7012 Hz; the limit sits a little
         // below that.
         EXPECT_GT(c(x), 6500);
       }},
      {"band pass rings at its centre",
       oneLayer(R"({ "wave": "white", "filters": [ { "type": "bandpass", "freq": 1000, "q": 10 } ] })"),
       [&](const soundgen::Clip&, const std::vector<double>& x) { EXPECT_NEAR(pitchOf(x, sr), 1000, 40); }},
      {"exponential sweep: halfway is the geometric mean",
       oneLayer(R"({ "wave": "sine", "freq": { "from": 200, "to": 800 } })"),
       [&](const soundgen::Clip&, const std::vector<double>& x) {
         // The pitch follows 200 * 4^t over the one-second clip. Each window is 0.05 s long and is
         // compared with the pitch at its middle: t = 0.025 gives about 207 Hz, t = 0.5 gives 400
         // and t = 0.975 gives about 773. A linear sweep would read 500 halfway, as the next row
         // expects.
         EXPECT_NEAR(pitchOf(part(x, 0.0, 0.05), sr), 200 * std::pow(4, 0.025), 25);
         EXPECT_NEAR(pitchOf(part(x, 0.475, 0.525), sr), 400, 25);
         EXPECT_NEAR(pitchOf(part(x, 0.95, 1.0), sr), 800 * std::pow(4, -0.025), 25);
       }},
      {"linear sweep: halfway is the mean",
       oneLayer(R"({ "wave": "sine", "freq": { "from": 200, "to": 800, "curve": "linear" } })"),
       [&](const soundgen::Clip&, const std::vector<double>& x) { EXPECT_NEAR(pitchOf(part(x, 0.475, 0.525), sr), 500, 25); }},
      {"sweep over a time, then held", oneLayer(R"({ "wave": "sine", "freq": { "from": 200, "to": 800, "over": 0.2 } })"),
       [&](const soundgen::Clip&, const std::vector<double>& x) { EXPECT_NEAR(pitchOf(part(x, 0.4, 1.0), sr), 800, 5); }},
      {"note names", oneLayer(R"({ "wave": "sine", "freq": "E5" })"),
       [&](const soundgen::Clip&, const std::vector<double>& x) { EXPECT_NEAR(pitchOf(x, sr), 659.26, 3); }},
      {"partials: a third harmonic as loud as the root",
       oneLayer(R"({ "wave": "sine", "freq": 300, "partials": [ [1, 0], [3, 0] ] })"),
       [&](const soundgen::Clip&, const std::vector<double>& x) {
         const auto s = soundgen::spectrum(x, sr);
         // powerShareBelow is cumulative, so the lower share is subtracted to leave the 600 to
         // 1200 Hz band. The root at 300 Hz falls in the first band and its third harmonic at 900
         // Hz in the second; equal levels give each half the power.
         const double low = soundgen::powerShareBelow(s, 600), mid = soundgen::powerShareBelow(s, 1200) - low;
         EXPECT_NEAR(low, 0.5, 0.05);
         EXPECT_NEAR(mid, 0.5, 0.05);
       }},
      {"vibrato spreads the line", oneLayer(R"({ "wave": "sine", "freq": 440, "vibrato": { "rate": 5, "depth": 1 } })"),
       [&](const soundgen::Clip&, const std::vector<double>& x) {
         const auto s = soundgen::spectrum(x, sr);
         // Share of the power within 10 Hz of the carrier. A steady 440 Hz sine would keep nearly
         // all of it there, so a low share shows that the pitch really moves.
         const double near = soundgen::powerShareBelow(s, 450) - soundgen::powerShareBelow(s, 430);
         EXPECT_NEAR(pitchOf(x, sr), 440, 30);
         EXPECT_LT(near, 0.6);
       }},
      {"tremolo of full depth costs 4.3 dB of loudness for the same peak",
       oneLayer(R"({ "wave": "sine", "freq": 440, "tremolo": { "rate": 10, "depth": 1 } })"),
       [&](const soundgen::Clip&, const std::vector<double>& x) { EXPECT_NEAR(peakDb(x) - rmsDb(x), 3.01 + 4.26, 0.5); }},
      {"attack: half the peak halfway up the ramp",
       oneLayer(R"({ "wave": "sine", "freq": 440, "envelope": { "attack": 0.2, "release": 0.01 } })"),
       [&](const soundgen::Clip& clip, const std::vector<double>&) {
         // The attack lasts 200 ms, so a straight ramp passes half the peak at 100 ms.
         EXPECT_NEAR(soundgen::analyse(clip.samples, sr).onsetMs, 100, 3);
       }},
      {"repeat: separate bursts", oneLayer(R"({ "wave": "white", "length": 0.05, "repeat": { "count": 4, "every": 0.2 } })"),
       [&](const soundgen::Clip&, const std::vector<double>& x) { EXPECT_EQ(soundgen::countBursts(x, sr), 4); }},
      {"notes: each its own time and pitch",
       oneLayer(R"({ "wave": "sine", "freq": 300, "length": 0.2,
                     "notes": [ { "at": 0.0 }, { "at": 0.4, "freq": 600 }, { "at": 0.8, "freq": "A5", "length": 0.15 } ] })"),
       [&](const soundgen::Clip&, const std::vector<double>& x) {
         EXPECT_EQ(soundgen::countBursts(x, sr), 3);
         // The first note names no pitch and takes the layer's 300 Hz; the other two override it.
         // Each window covers exactly one note, the last being shorter: 0.8 + 0.15 = 0.95 s.
         EXPECT_NEAR(pitchOf(part(x, 0.0, 0.2), sr), 300, 5);
         EXPECT_NEAR(pitchOf(part(x, 0.4, 0.6), sr), 600, 5);
         EXPECT_NEAR(pitchOf(part(x, 0.8, 0.95), sr), 880, 8);
         // The window keeps 20 ms away from the first note's end at 0.2 s and the second's start
         // at 0.4 s.
         EXPECT_LT(peakDb(part(x, 0.22, 0.38)), -80);  // silence between the notes
       }},
      {"gain in dB without normalising", oneLayer(R"({ "wave": "square", "freq": 100, "gain": -12 })", R"("normalize": false,)"),
       [&](const soundgen::Clip&, const std::vector<double>& x) { EXPECT_NEAR(peakDb(part(x, 0.1, 0.9)), -12, 0.3); }},
      {"the level is a ceiling without normalising", oneLayer(R"({ "wave": "square", "freq": 100, "gain": 6 })", R"("normalize": false, "level": -6,)"),
       [&](const soundgen::Clip&, const std::vector<double>& x) { EXPECT_NEAR(peakDb(x), -6, 0.01); }},
      {"normalising sets the peak", oneLayer(R"({ "wave": "white", "gain": -30 })", R"("level": -9,)"),
       [&](const soundgen::Clip&, const std::vector<double>& x) { EXPECT_NEAR(peakDb(x), -9, 0.01); }},
      {"drive adds harmonics", oneLayer(R"({ "wave": "sine", "freq": 300 })", R"("drive": 12,)"),
       [&](const soundgen::Clip&, const std::vector<double>& x) { EXPECT_GT(c(x), 500); }},
      {"44.1 kHz and the exact length", oneLayer(R"({ "wave": "sine", "freq": 15000 })", R"("sampleRate": 44100, "duration": 0.5,)"),
       [&](const soundgen::Clip& clip, const std::vector<double>& x) {
         EXPECT_EQ(clip.sampleRate, 44100);
         // 0.5 s * 44100 = 22050 samples.
         EXPECT_EQ(clip.samples.size(), 22050u);
         // 15 kHz lies above 11025 Hz, the highest pitch the default rate can carry, so this
         // passes only if the sound is really made at 44.1 kHz.
         EXPECT_NEAR(pitchOf(x, 44100), 15000, 25);
       }},
  };
  for (const Expect& e : table) {
    // Names the row in any failure, since the checks themselves don't say which recipe they ran
    // on.
    SCOPED_TRACE(e.what);
    const soundgen::Clip clip = render(e.recipe);
    e.check(clip, unit(clip));
  }
}

TEST(Synth, SameRecipeSameSamplesAndSeedsMatter) {
  // Pink noise and a random tremolo together, so that two different uses of the seed are covered.
  const std::string recipe = oneLayer(R"({ "wave": "pink", "tremolo": { "rate": 3, "depth": 0.5, "random": true } })");
  // Two separate renders: equality also shows that no random state carries over from one to the
  // next.
  EXPECT_EQ(render(recipe).samples, render(recipe).samples);
  std::string other = recipe;
  // 9 is the length of the text "seed": 5 with its quotes. The search relies on oneLayer writing
  // it exactly so; if that spelling changes, replace throws because nothing is found.
  other.replace(other.find("\"seed\": 5"), 9, "\"seed\": 6");
  EXPECT_NE(render(recipe).samples, render(other).samples);
}

// Normalising is off in both renders because it would rescale the whole clip to its new peak and
// change the first half too. At -12 dB each layer peaks near a quarter of full scale.
TEST(Synth, AddingALayerLeavesTheOthersAlone) {
  const std::string a = R"({ "wave": "white", "gain": -12 })";
  const std::string b = R"({ "wave": "brown", "at": 0.5, "gain": -12 })";
  const auto alone = render(oneLayer(a, R"("normalize": false,)"));
  const auto both = render(oneLayer(a + ", " + b, R"("normalize": false,)"));
  // The second layer starts at 0.5 s of a one-second clip, so the first half holds only the first
  // layer and has to match sample for sample.
  const std::size_t half = alone.samples.size() / 2;
  EXPECT_TRUE(std::equal(alone.samples.begin(), alone.samples.begin() + half, both.samples.begin()));
  // Without this, a second layer that was silently dropped would pass.
  EXPECT_NE(alone.samples, both.samples);
}

TEST(Synth, LoopsJoinWithoutAClick) {
  // 100 Hz for 0.10125 s is ten periods and an eighth: cut plainly, the seam jumps.
  std::vector<double> plain;
  // 0.10125 * 22050 = 2232.56, rounded to 2233 samples. The last one is near 0.7 while the first
  // is 0, and that is the jump at the seam.
  for (int i = 0; i < 2233; ++i) plain.push_back(std::sin(2 * 3.141592653589793 * 100 * i / 22050.0));
  // Tests the measure first: if a plain cut didn't read as rough, the low readings below would
  // prove nothing.
  ASSERT_GT(soundtest::seamRoughness(plain), 10.0);
  // A tone that doesn't fit the length, a noise with no period at all, and a saw passed through a
  // filter.
  for (const char* layer : {R"({ "wave": "sine", "freq": 100 })", R"({ "wave": "brown" })",
                            R"({ "wave": "saw", "freq": 100, "filters": [ { "type": "lowpass", "freq": 400 } ] })"}) {
    const auto clip = render(std::string(R"({ "duration": 0.10125, "loop": true, "loopFade": 0.03, "layers": [ )") +
                             layer + " ] }");
    EXPECT_TRUE(clip.loop);
    // The fade that joins the ends must not shorten or lengthen the clip.
    EXPECT_EQ(clip.samples.size(), 2233u);
    EXPECT_LT(soundtest::seamRoughness(unit(clip)), 3.0) << layer;
  }
}

// With a release of 0 the envelope offers no fade, and a square is at full level almost anywhere
// it is cut, so the quiet end has to come from the renderer itself.
TEST(Synth, AOneShotCutOffByItsEndFadesOut) {
  const auto x = unit(render(oneLayer(R"({ "wave": "square", "freq": 200, "envelope": { "release": 0 } })")));
  EXPECT_EQ(x.front(), 0.0);
  EXPECT_EQ(x.back(), 0.0);
  // The last 20 samples, about 0.9 ms, must peak below a quarter of the clip's amplitude; a square
  // cut plainly would show no difference.
  EXPECT_LT(soundtest::peakDb(std::span<const double>(x).last(20)), soundtest::peakDb(x) - 12);
}

}  // namespace
