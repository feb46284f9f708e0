// The WAV reader: what each sample format decodes to, and the one clear error each kind of
// broken file gives, without ever reading outside the buffer.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "engine/audio/WavReader.h"
#include "tests/audio/WavBytes.h"

using namespace wav;

namespace {
// Exactly sized heap copies, so a read past the end is caught by the sanitizer build.
bool read(const std::string& file, eng::PcmSamples& out, std::string& error) {
  // Converting each char to uint8_t keeps the bit pattern, so a byte 0xff arrives as 255 even
  // where char is signed.
  std::vector<uint8_t> bytes(file.begin(), file.end());
  return eng::readWav(bytes, out, error);
}
}  // namespace

// Reads each file and compares rate, channels and samples exactly. Whatever the format in the
// file, the result is 16-bit.
TEST(Wav, GoodFiles) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::string file;
    int rate, channels;
    // Stereo samples are interleaved, left then right, so their number is frames times channels.
    std::vector<int16_t> samples;
  };
  // 8-bit values are centred on 128 and scaled by 256: 0xff gives 127 × 256 = 32512. Wider
  // integers keep their top 16 bits, so the little-endian bytes 56 34 12 become 0x1234. Floats are
  // clamped to ±1 and scaled by 32767 with rounding: 0.5 gives 16384, -1.5 gives -32767. Strings
  // with zero bytes carry an explicit length, as a plain literal would end at the first one.
  const Case cases[] = {
      {"8-bit is unsigned", riff(chunk("fmt ", fmt(1, 1, 11025, 8)) + chunk("data", std::string("\x00\x80\xff", 3))),
       11025, 1, {-32768, 0, 32512}},
      {"16-bit stereo", riff(chunk("fmt ", fmt(1, 2, 44100, 16)) + chunk("data", pcm16({1000, -1000, 32767, -32768}))),
       44100, 2, {1000, -1000, 32767, -32768}},
      {"24-bit keeps the top bytes", riff(chunk("fmt ", fmt(1, 1, 48000, 24)) + chunk("data", std::string("\x56\x34\x12", 3))),
       48000, 1, {0x1234}},
      {"32-bit integer", riff(chunk("fmt ", fmt(1, 1, 8000, 32)) + chunk("data", le32(0x80000000u) + le32(0x7fff0000u))),
       8000, 1, {-32768, 32767}},
      {"32-bit float, clamped, NaN silent", riff(chunk("fmt ", fmt(3, 1, 22050, 32)) + chunk("data", f32({0.5f, -1.5f, nan}))),
       22050, 1, {16384, -32767, 0}},
      {"64-bit float", riff(chunk("fmt ", fmt(3, 1, 8000, 64)) + chunk("data", std::string("\0\0\0\0\0\0\xd0\x3f", 8))),
       8000, 1, {8192}},
      {"extensible PCM",
       riff(chunk("fmt ", fmt(0xFFFE, 1, 8000, 16) + le16(22) + le16(16) + le32(4) + le16(1) + std::string(14, '\0')) +
            chunk("data", pcm16({7, -7}))),
       8000, 1, {7, -7}},
      {"unknown odd chunk skipped with its pad byte, data before fmt",
       riff(chunk("LIST", "abc") + chunk("data", pcm16({5})) + chunk("fmt ", fmt(1, 1, 8000, 16))), 8000, 1, {5}},
      {"longer fmt chunk", riff(chunk("fmt ", fmt(1, 1, 8000, 16) + le16(0)) + chunk("data", pcm16({3}))), 8000, 1, {3}},
      {"RIFF size past the end, as streaming writers leave it",
       riff(chunk("fmt ", fmt(1, 1, 8000, 16)) + chunk("data", pcm16({9})), 0xFFFFFFF0), 8000, 1, {9}},
      {"a partial last frame is dropped",
       riff(chunk("fmt ", fmt(1, 2, 8000, 16)) + chunk("data", pcm16({1, 2, 3}))), 8000, 2, {1, 2}},
      {"odd data chunk at the very end without its pad byte",
       riff(chunk("fmt ", fmt(1, 1, 8000, 8)) + chunk("data", "\x81", -1, false)), 8000, 1, {256}},
      {"trailing bytes shorter than a chunk header", riff(chunk("fmt ", fmt(1, 1, 8000, 16)) + chunk("data", pcm16({4})) + "xyz"),
       8000, 1, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::PcmSamples pcm;
    std::string error;
    // Stops at the first row that fails to read, since the comparisons below would then look at an
    // unfilled result.
    ASSERT_TRUE(read(c.file, pcm, error)) << error;
    EXPECT_EQ(pcm.sampleRate, c.rate);
    EXPECT_EQ(pcm.channels, c.channels);
    EXPECT_EQ(pcm.samples, c.samples);
  }
}

// Each file has one main fault and must be refused with the message for it, which pins down the
// reader's checks as well as their wording.
TEST(Wav, BrokenFiles) {
  // Sound parts shared by the rows, so that a row spells out only what is wrong with it.
  const std::string fmt16 = chunk("fmt ", fmt(1, 1, 8000, 16));
  const std::string data = chunk("data", pcm16({1, 2}));
  struct Case {
    const char* name;
    std::string file;
    // A part of the expected message; the reader may add words around it.
    std::string error;
  };
  // Some rows override a derived number to isolate the fault. Zero channels would make the block
  // align 0, so 2 is passed; "block align lies" passes 2 where two 16-bit channels need 4. In
  // "truncated data" the chunk is 12 bytes, cut to 10, so 2 of its 4 sample bytes remain, while
  // riff() computes its own size from the cut text and stays right. A RIFF size of 2 cannot even
  // cover the four letters of WAVE.
  const Case cases[] = {
      {"empty", "", "too short for a WAV file (0 bytes)"},
      {"wrong magic", "RIFX" + le32(4) + "WAVE" + fmt16 + data, "not a RIFF/WAVE file"},
      {"not WAVE", "RIFF" + le32(4) + "AVI " + fmt16 + data, "not a RIFF/WAVE file"},
      {"tiny RIFF size", riff(fmt16 + data, 2), "bad RIFF size 2"},
      {"truncated data", riff(fmt16 + chunk("data", pcm16({1, 2})).substr(0, 10)), "chunk \"data\" of 4 bytes runs past the end of the file"},
      {"absurd chunk size", riff(chunk("fmt ", fmt(1, 1, 8000, 16), 0xFFFFFFF0) + data), "of 4294967280 bytes runs past the end"},
      {"unreadable chunk id", riff(chunk(std::string("\x01\xff", 2) + "ab", "x", 99)), "chunk \"??ab\" of 99 bytes runs past"},
      {"fmt too small", riff(chunk("fmt ", fmt(1, 1, 8000, 16).substr(0, 14)) + data), "fmt chunk of 14 bytes is too small"},
      {"zero channels", riff(chunk("fmt ", fmt(1, 0, 8000, 16, 2)) + data), "zero channels"},
      {"six channels", riff(chunk("fmt ", fmt(1, 6, 8000, 16)) + data), "6 channels: only mono and stereo are supported"},
      {"zero rate", riff(chunk("fmt ", fmt(1, 1, 0, 16)) + data), "bad sample rate 0"},
      {"absurd rate", riff(chunk("fmt ", fmt(1, 1, 4000000000u, 16)) + data), "bad sample rate 4000000000"},
      {"12-bit", riff(chunk("fmt ", fmt(1, 1, 8000, 12, 2)) + data), "12-bit PCM is not supported"},
      {"16-bit float", riff(chunk("fmt ", fmt(3, 1, 8000, 16)) + data), "16-bit float is not supported"},
      {"ADPCM", riff(chunk("fmt ", fmt(2, 1, 8000, 4, 256)) + data), "encoding 2 is not PCM or float"},
      {"block align lies", riff(chunk("fmt ", fmt(1, 2, 8000, 16, 2)) + data), "block align 2 does not match 2 channels of 16 bits"},
      {"short extensible fmt", riff(chunk("fmt ", fmt(0xFFFE, 1, 8000, 16) + le16(0)) + data), "extensible fmt chunk is too small"},
      {"no fmt", riff(data), "no fmt chunk"},
      {"no data", riff(fmt16), "no data chunk"},
      {"empty data", riff(fmt16 + chunk("data", "")), "no samples"},
      {"data shorter than a frame", riff(chunk("fmt ", fmt(1, 2, 8000, 16)) + chunk("data", pcm16({1}))), "no samples"},
      {"two fmt chunks", riff(fmt16 + fmt16 + data), "two fmt chunks"},
      {"two data chunks", riff(fmt16 + data + data), "two data chunks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::PcmSamples pcm;
    std::string error;
    EXPECT_FALSE(read(c.file, pcm, error));
    // The full message is printed on failure, so a changed wording is easy to tell from the wrong
    // check firing.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// Every cut of a good file and a few thousand corruptions of it end in a result or an error.
TEST(Wav, CutAndCorruptedFilesNeverReadOutside) {
  // 68 bytes with an odd chunk and its pad byte, a fmt chunk and stereo data, so the cuts below
  // fall in headers, padding and samples alike.
  const std::string good =
      riff(chunk("LIST", "abc") + chunk("fmt ", fmt(1, 2, 8000, 16)) + chunk("data", pcm16({1, 2, 3, 4, 5, 6})));
  eng::PcmSamples pcm;
  std::string error;
  // Makes sure the untouched file reads; otherwise the loops below would only exercise an early
  // refusal.
  ASSERT_TRUE(read(good, pcm, error));
  // Covers every length from 0 to one byte short of the whole file.
  for (std::size_t n = 0; n < good.size(); ++n) {
    // Cleared each round, or a message left from the round before would satisfy the check for a
    // non-empty error.
    error.clear();
    if (!read(good.substr(0, n), pcm, error)) {
      EXPECT_FALSE(error.empty()) << "cut at " << n;
    }
  }
  // A fixed seed: the generator's sequence is set by the C++ standard, so a failing corruption
  // comes back on the next run.
  std::mt19937 rng(7);
  for (int i = 0; i < 5000; ++i) {
    std::string bad = good;
    // Up to three bytes change; a position may be drawn twice, or a byte replaced by its own
    // value, so some files can stay readable.
    for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] = char(rng());
    error.clear();
    // Either outcome is accepted, but a refusal must say why. A read outside the buffer is not
    // seen by this check; it shows up in the sanitizer build, through the exact-size copy in
    // read().
    if (!read(bad, pcm, error)) {
      EXPECT_FALSE(error.empty());
    }
  }
}
