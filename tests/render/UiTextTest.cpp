// What the UI text pass draws: UTF-8 folded into the atlas's ASCII, and lines wrapped to a
// box by the real glyph widths.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/render/UiText.h"

namespace {

// A fixed system path: on a machine without this font the load assertion fails the tests, it does
// not skip them.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(UiText, FoldsTypographicMarksToAsciiAndAnythingElseToOneMark) {
  eng::UiText t;
  ASSERT_TRUE(t.load(kFont));
  // The ellipsis grows to three dots, while the dash and each quote become one character.
  EXPECT_EQ(t.prepare("It\u2019s easy \u2014 \u201Cgo\u201D\u2026", 24), "It's easy - \"go\"...");
  // The accented letter is two bytes in UTF-8 yet gives one mark; 0xFF can never occur in UTF-8
  // and gets its own.
  EXPECT_EQ(t.prepare("\u00e9t\u00e9 \xff!", 24), "?t? ?!") << "one mark per character, a bad byte too";
}

TEST(UiText, WrapsAtSpacesSoNoLineIsWiderThanTheBox) {
  eng::UiText t;
  ASSERT_TRUE(t.load(kFont));
  const std::string text =
      "You have health indicator, energy and hunger. Your crocodile needs to eat, if your hunger indicator is "
      "getting low your health will start to decrease. ";
  for (float width : {200.f, 400.f, 700.f}) {
    SCOPED_TRACE(width);
    const std::string wrapped = t.prepare(text, 24, width);
    std::string unbroken = wrapped;
    // With breaks turned back into spaces the text must equal the input, trailing space included,
    // so wrapping neither adds nor drops a character.
    for (char& c : unbroken) c = c == '\n' ? ' ' : c;
    EXPECT_EQ(unbroken, text) << "only spaces become breaks";
    std::istringstream lines(wrapped);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_LE(t.measure(line, 24), width) << line;
    EXPECT_GT(count, 1);
  }
  EXPECT_EQ(t.prepare("short", 24, 700), "short");
  EXPECT_EQ(t.prepare("a\nb c", 24, 700), "a\nb c") << "its own breaks stay";
}

}  // namespace
