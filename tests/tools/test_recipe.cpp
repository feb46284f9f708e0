/*
 * Pins down the recipe parser: what it rejects and in which words, which defaults it fills in, how
 * note names and envelopes become numbers, and how a bad file is reported. Bad recipes pass
 * through errorOf, which turns the exception into text, so one table can look for a telling
 * fragment per case. Most of those recipes are built by withLayer around a single layer; only the
 * last test reads from disk, through a temporary folder.
 */
#include "tools/soundgen/Recipe.h"

#include <cmath>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestKinds.h"

namespace {

using soundgen::parseRecipe;
using soundgen::RecipeError;

// Only RecipeError is caught; another exception type escapes and fails the test. A recipe that
// parses yields a placeholder containing none of the expected fragments, so a case wrongly
// accepted fails too.
std::string errorOf(const std::string& json) {
  try {
    parseRecipe(json);
  } catch (const RecipeError& e) {
    return e.what();
  }
  return "(no error)";
}

// A well-formed recipe with one layer; the cases below break one thing each.
std::string withLayer(const std::string& layer, const std::string& top = "") {
  // top is pasted in as raw text ahead of "layers", so a non-empty one must bring its own trailing
  // comma, as "\"seed\": -3," does.
  return "{ \"duration\": 1, " + top + " \"layers\": [ " + layer + " ] }";
}

struct BadCase {
  const char* what;
  // Owns its text, because withLayer returns a temporary that a plain pointer would outlive.
  std::string json;
  const char* message;  // must appear in the error
};

TEST(Recipe, BadRecipesSayWhereAndWhat) {
  // Some cases rest on arithmetic. The recipes last 1 s, so a fade of 0.6 exceeds half of that.
  // Without a sampleRate the default of 22050 applies, which puts 12000 Hz above the 11025 Hz
  // limit. Note times count from the layer's start: 0.5 + 0.6 = 1.1 lies past the end, though
  // neither does alone. Eleven notes repeated 1000 times make 11000, over the cap of 10000.
  const BadCase cases[] = {
      {"not json", "{ \"duration\": 1, ", "json: parse error at line 1"},
      {"not an object", "[1, 2]", "must be an object"},
      {"no duration", "{ \"layers\": [ { \"wave\": \"white\" } ] }", "duration: missing"},
      {"duration as text", "{ \"duration\": \"1\", \"layers\": [] }", "duration: must be a number"},
      {"duration negative", "{ \"duration\": -1, \"layers\": [] }", "duration: must be between 0.01 and 60, got -1"},
      {"odd rate", withLayer("{ \"wave\": \"white\" }", "\"sampleRate\": 48000,"), "sampleRate: must be 22050 or 44100"},
      {"no layers", "{ \"duration\": 1 }", "layers: missing"},
      {"empty layers", "{ \"duration\": 1, \"layers\": [] }", "layers: must be a list of 1 to 64 layers"},
      {"top-level typo", withLayer("{ \"wave\": \"white\" }", "\"loops\": true,"), "loops: unknown key (known here:"},
      {"fade without loop", withLayer("{ \"wave\": \"white\" }", "\"loopFade\": 0.1,"), "loopFade: only a loop"},
      {"fade too long", withLayer("{ \"wave\": \"white\" }", "\"loop\": true, \"loopFade\": 0.6,"),
       "loopFade: must be at most half the duration"},
      {"negative seed", withLayer("{ \"wave\": \"white\" }", "\"seed\": -3,"), "seed: must be a whole number"},
      {"layer not object", withLayer("3"), "layers[0]: must be an object"},
      {"no wave", withLayer("{ \"gain\": -3 }"), "layers[0]: a layer needs \"wave\""},
      {"unknown wave", withLayer("{ \"wave\": \"sinus\", \"freq\": 440 }"), "layers[0].wave: unknown wave \"sinus\""},
      {"tone without pitch", withLayer("{ \"wave\": \"sine\" }"), "layers[0]: a sine layer needs \"freq\""},
      {"noise with pitch", withLayer("{ \"wave\": \"pink\", \"freq\": 300 }"), "layers[0].freq: noise has no pitch"},
      {"above nyquist", withLayer("{ \"wave\": \"sine\", \"freq\": 12000 }"), "below half the sample rate (11025 Hz)"},
      {"bad note name", withLayer("{ \"wave\": \"sine\", \"freq\": \"H4\" }"), "\"H4\" is not a note name"},
      {"sweep without end", withLayer("{ \"wave\": \"sine\", \"freq\": { \"from\": 200 } }"),
       "layers[0].freq: a sweep needs \"to\""},
      {"sweep curve", withLayer("{ \"wave\": \"sine\", \"freq\": { \"from\": 200, \"to\": 300, \"curve\": \"log\" } }"),
       "layers[0].freq.curve: must be \"exp\" or \"linear\""},
      {"envelope typo", withLayer("{ \"wave\": \"white\", \"envelope\": { \"decy\": 0.1 } }"),
       "layers[0].envelope.decy: unknown key"},
      {"short envelope list", withLayer("{ \"wave\": \"white\", \"envelope\": [0.1, 0.2, 0.3] }"),
       "[attack, decay, sustain, release]"},
      {"sustain above one", withLayer("{ \"wave\": \"white\", \"envelope\": { \"sustain\": 2 } }"),
       "layers[0].envelope.sustain: must be between 0 and 1"},
      {"filter type", withLayer("{ \"wave\": \"white\", \"filters\": [ { \"type\": \"notch\", \"freq\": 100 } ] }"),
       "layers[0].filters[0].type: must be \"lowpass\", \"highpass\" or \"bandpass\""},
      {"filter without freq", withLayer("{ \"wave\": \"white\", \"filters\": [ { \"type\": \"lowpass\" } ] }"),
       "layers[0].filters[0]: a filter needs \"freq\""},
      {"q on lowpass",
       withLayer("{ \"wave\": \"white\", \"filters\": [ { \"type\": \"lowpass\", \"freq\": 100, \"q\": 3 } ] }"),
       "only a bandpass has a q"},
      {"fractional order",
       withLayer("{ \"wave\": \"white\", \"filters\": [ { \"type\": \"lowpass\", \"freq\": 100, \"order\": 2.5 } ] }"),
       "order: must be a whole number"},
      {"duty on saw", withLayer("{ \"wave\": \"saw\", \"freq\": 100, \"duty\": 0.3 }"), "only a square wave has a duty"},
      {"repeat without spacing", withLayer("{ \"wave\": \"white\", \"repeat\": { \"count\": 3 } }"),
       "layers[0].repeat.every: a repeat of more than one needs \"every\" > 0"},
      {"layer after the end", withLayer("{ \"wave\": \"white\", \"at\": 1.5 }"),
       "layers[0].at: starts after the clip ends"},
      {"note after the end", withLayer("{ \"wave\": \"white\", \"at\": 0.5, \"notes\": [ { \"at\": 0.6 } ] }"),
       "layers[0].notes[0].at: starts after the clip ends"},
      {"named layer typo", withLayer("{ \"name\": \"thump\", \"wave\": \"white\", \"gian\": -3 }"),
       "layers[0] \"thump\".gian: unknown key"},
      {"runaway repeats",
       withLayer("{ \"wave\": \"white\", \"notes\": [ {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {} ], "
                 "\"repeat\": { \"count\": 1000, \"every\": 0.001 } }"),
       "layers[0]: more than 10000 notes once repeated"},
      {"partial shape", withLayer("{ \"wave\": \"sine\", \"freq\": 100, \"partials\": [ [2] ] }"),
       "layers[0].partials[0]: must be [ratio, gain dB]"},
  };
  for (const BadCase& c : cases) {
    // Searching for a fragment, not comparing the whole text, leaves the rest of a message free to
    // change; the place and the reason are what each case fixes.
    EXPECT_NE(errorOf(c.json).find(c.message), std::string::npos)
        << c.what << "\n  got: " << errorOf(c.json) << "\n  want: " << c.message;
  }
}

TEST(Recipe, CommentsAndDefaults) {
  const auto r = parseRecipe(R"({
    // a comment, as in every data file of the project
    "duration": 0.5,
    "seed": 18446744073709551615,
    "layers": [ { "wave": "sine", "freq": "A4" }, /* another */ { "wave": "brown" } ]
  })");
  // The recipe sets none of the next three values, so these are the parser's defaults.
  EXPECT_EQ(r.sampleRate, 22050);
  EXPECT_FALSE(r.loop);
  EXPECT_DOUBLE_EQ(r.levelDb, -1);
  // The largest unsigned 64-bit value: read through a double it would round up to 2^64, and it
  // does not fit a signed integer, so equality shows the seed kept all its bits.
  EXPECT_EQ(r.seed, ~0ull);
  // ASSERT, because the lines below index the list.
  ASSERT_EQ(r.layers.size(), 2u);
  EXPECT_DOUBLE_EQ(r.layers[0].freq.from, 440);
  EXPECT_EQ(r.layers[1].wave, soundgen::Wave::brown);
}

TEST(Recipe, NoteNames) {
  const std::pair<const char*, double> cases[] = {
      {"A4", 440}, {"A5", 880}, {"C4", 261.626}, {"C#4", 277.183}, {"Db4", 277.183}, {"C-1", 8.176}, {"B9", 15804.27}};
  // The values follow equal temperament from A4 = 440 Hz. Octave numbers change at C, so C4 lies
  // nine semitones below A4: 440 * 2^(-9/12) = 261.626. C# and Db name the same pitch. The
  // tolerance of 0.01 Hz covers the rounding in the table.
  for (const auto& [name, hz] : cases) {
    const auto f = soundgen::noteFrequency(name);
    ASSERT_TRUE(f.has_value()) << name;
    EXPECT_NEAR(*f, hz, 0.01) << name;
  }
  // In turn: nothing at all, no octave, a letter past G, lower case, a sharp without an octave, a
  // two-digit octave, and a stray letter where the accidental belongs.
  for (const char* bad : {"", "A", "H4", "a4", "A#", "A44", "Ax4"}) {
    EXPECT_FALSE(soundgen::noteFrequency(bad).has_value()) << bad;
  }
}

TEST(Recipe, EnvelopeStagesAndSqueeze) {
  soundgen::Envelope e{0.1, 0.1, 0.5, 0.2, 1};
  // Times are in a note of 1 s. At 0.15 the decay is halfway from 1 to 0.5, giving 0.75. The
  // release ends with the note, so it starts at 0.8, and at 0.9 it is halfway from 0.5 to 0,
  // giving 0.25.
  const std::pair<double, double> points[] = {{0, 0},     {0.05, 0.5}, {0.1, 1}, {0.15, 0.75},
                                              {0.5, 0.5}, {0.9, 0.25}, {1.0, 0}};
  for (const auto& [t, v] : points) EXPECT_NEAR(e.at(t, 1.0), v, 1e-9) << "t " << t;
  // Stages longer than the note are squeezed in proportion: the peak comes at a quarter.
  EXPECT_NEAR(e.at(0.05, 0.2), 1.0, 1e-9);
  // Attack, decay and release add up to 0.4 s, so a 0.2 s note halves them to 0.05, 0.05 and 0.1,
  // and the release still reaches zero exactly at the end.
  EXPECT_EQ(e.at(0.2, 0.2), 0);
}

TEST(Recipe, FileErrorsNameTheFile) {
  test::TempDir dir;
  dir.write("broken.json", "{ \"duration\": 1, \"layers\": [ { \"wave\": \"sinus\" } ] }");
  try {
    soundgen::loadRecipe(dir.path() / "broken.json");
    FAIL() << "no error";
  } catch (const RecipeError& e) {
    // Here the whole text is compared: the path, then the parser's own message. It lists the known
    // waves, so adding or reordering one means changing this string.
    EXPECT_EQ(std::string(e.what()), (dir.path() / "broken.json").string() +
                                         ": layers[0].wave: unknown wave \"sinus\" (sine, square, saw, triangle, "
                                         "noise, white, pink, brown)");
  }
  // A file that does not exist must raise the same type as a malformed one, so a caller needs a
  // single handler.
  EXPECT_THROW(soundgen::loadRecipe(dir.path() / "missing.json"), RecipeError);
}

}  // namespace
