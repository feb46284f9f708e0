/*
 * Checks WAV output byte by byte, then the command-line tool around it. The same header check
 * serves bytes encoded in memory and a file read back from disk. The tool runs in process on a
 * temporary folder, and its exit code, error text and resulting files are compared: 0 for success,
 * 1 for a bad recipe, 2 for a bad command line.
 */
#include "tools/soundgen/Wav.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestKinds.h"
#include "tools/soundgen/Cli.h"

namespace {

uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
  // The top byte is widened before its shift because a value of 0x80 or more moved up 24 bits
  // doesn't fit a signed int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, std::size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
std::string tag(const std::vector<uint8_t>& b, std::size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

std::vector<uint8_t> readBytes(const std::filesystem::path& p) {
  // Binary mode keeps line-ending translation away from the samples. A file that can't be opened
  // reads as empty, which the size check in expectHeader then reports.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Checks the 44-byte header of a 16-bit mono PCM file against its rate and sample count.
void expectHeader(const std::vector<uint8_t>& b, uint32_t rate, uint32_t samples) {
  // Asserted first, so that a short buffer ends the check before the fixed offsets below are read.
  ASSERT_EQ(b.size(), 44 + 2 * samples);
  EXPECT_EQ(tag(b, 0), "RIFF");
  // The RIFF size leaves out its own tag and size field: an empty clip gives 44 - 8 = 36.
  EXPECT_EQ(le32(b, 4), b.size() - 8);
  EXPECT_EQ(tag(b, 8), "WAVE");
  EXPECT_EQ(tag(b, 12), "fmt ");
  EXPECT_EQ(le32(b, 16), 16u);
  EXPECT_EQ(le16(b, 20), 1u);  // PCM
  EXPECT_EQ(le16(b, 22), 1u);  // mono
  EXPECT_EQ(le32(b, 24), rate);
  // Bytes per second: one channel of two-byte samples, so 22050 Hz gives 44100.
  EXPECT_EQ(le32(b, 28), rate * 2);
  EXPECT_EQ(le16(b, 32), 2u);
  EXPECT_EQ(le16(b, 34), 16u);
  EXPECT_EQ(tag(b, 36), "data");
  EXPECT_EQ(le32(b, 40), 2 * samples);
}

TEST(Wav, HeaderAndLittleEndianSamples) {
  // An empty clip must still get a whole header; the other holds both signs and values at the ends
  // of the range.
  for (const auto& [rate, samples] : {std::pair{22050, std::vector<int16_t>{}},
                                      std::pair{44100, std::vector<int16_t>{1, -2, 32767, -32767}}}) {
    soundgen::Clip clip{rate, false, samples};
    const auto b = soundgen::encodeWav(clip);
    expectHeader(b, rate, static_cast<uint32_t>(samples.size()));
    for (std::size_t i = 0; i < samples.size(); ++i) {
      EXPECT_EQ(static_cast<int16_t>(le16(b, 44 + 2 * i)), samples[i]);
    }
  }
  // -2 is 0xFFFE, stored low byte first. Looking at the raw bytes keeps this independent of le16.
  const auto b = soundgen::encodeWav({22050, false, {-2}});
  EXPECT_EQ(b[44], 0xFE);
  EXPECT_EQ(b[45], 0xFF);
}

const char* kGood = R"({ "duration": 0.1, "layers": [ { "wave": "sine", "freq": 440 } ] })";
// Well-formed JSON whose only fault is the unknown key "decy".
const char* kBad = R"({ "duration": 0.1, "layers": [ { "wave": "sine", "freq": 440, "envelope": { "decy": 1 } } ] })";

int run(const std::vector<std::string>& args, std::string& err) {
  std::ostringstream out, e;
  const int code = soundgen::runSoundgen(args, out, e);
  err = e.str();
  return code;
}

TEST(SoundgenCli, WritesOneClipAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  dir.write("tone.json", kGood);
  std::string err;
  // The "out" folder doesn't exist yet, so the tool has to create it.
  const auto wav = dir.path() / "out" / "tone.wav";
  ASSERT_EQ(run({(dir.path() / "tone.json").string(), wav.string()}, err), 0) << err;
  // No rate is given, so the default applies: 0.1 * 22050 = 2205 samples.
  expectHeader(readBytes(wav), 22050, 2205);
  EXPECT_FALSE(std::filesystem::exists(wav.string() + ".part"));
  EXPECT_EQ(err, "");
}

TEST(SoundgenCli, BadRecipeIsOneLineAndNoFile) {
  test::TempDir dir;
  dir.write("tone.json", kBad);
  std::string err;
  const auto wav = dir.path() / "tone.wav";
  EXPECT_EQ(run({(dir.path() / "tone.json").string(), wav.string()}, err), 1);
  EXPECT_EQ(err, "tidemaw_soundgen: " + (dir.path() / "tone.json").string() +
                     ": layers[0].envelope.decy: unknown key (known here: attack, decay, sustain, release, curve)\n");
  EXPECT_FALSE(std::filesystem::exists(wav));
}

TEST(SoundgenCli, FolderRunMakesTheGoodClipsAndReportsEveryBadOne) {
  test::TempDir dir;
  dir.write("in/BtnDown.json", kGood);
  dir.write("in/broken.json", kBad);
  // The recipe inside is good, so only the space in the file name can be refused.
  dir.write("in/not json.json", kGood);
  dir.write("in/notes.txt", "not a recipe");
  std::string err;
  // One bad recipe is enough for exit code 1, even though the good clip is still written.
  EXPECT_EQ(run({"--dir", (dir.path() / "in").string(), (dir.path() / "out").string()}, err), 1);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "BtnDown.wav"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out" / "broken.wav"));
  // One line for each refused recipe; notes.txt is passed over without a word.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_NE(err.find("broken.json: layers[0].envelope.decy: unknown key"), std::string::npos) << err;
  EXPECT_NE(err.find("not json.json: a clip name has only letters"), std::string::npos) << err;
}

TEST(SoundgenCli, BadCommandLinesShowUsage) {
  // The first element is spelled out as a vector to give the list its type. "--bogus" comes with a
  // second argument, the same count as a valid call, so it has to be refused as an option.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"only-one"}, {"--dir", "x"}, {"--bogus", "a"}}) {
    std::string err;
    EXPECT_EQ(run(args, err), 2);
    EXPECT_NE(err.find("usage: tidemaw_soundgen"), std::string::npos);
  }
}

}  // namespace
