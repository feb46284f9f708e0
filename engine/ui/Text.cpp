/*
 * Registers the label's fields and estimates a text's size from its character and line counts,
 * without looking at the font or at wrapping.
 */
#include "engine/ui/Text.h"

#include <algorithm>

#include "engine/core/Describe.h"

namespace eng {

TIDEMAW_ENUM(TextAlignment, {{"upperLeft", TextAlignment::upperLeft},
                             {"upperCenter", TextAlignment::upperCenter},
                             {"upperRight", TextAlignment::upperRight},
                             {"middleLeft", TextAlignment::middleLeft},
                             {"middleCenter", TextAlignment::middleCenter},
                             {"middleRight", TextAlignment::middleRight},
                             {"lowerLeft", TextAlignment::lowerLeft},
                             {"lowerCenter", TextAlignment::lowerCenter},
                             {"lowerRight", TextAlignment::lowerRight}});

TIDEMAW_COMPONENT(Text) {
  d.inherit<Graphic>();
  d.field("text", &Text::text);
  d.field("font", &Text::font);
  d.field("fontSize", &Text::fontSize);
  d.field("alignment", &Text::alignment);
  d.field("wrap", &Text::wrap);
  d.field("shadow", &Text::shadow);
  d.method("SetText", &Text::SetText);
}

vec2 measureText(std::string_view text, float fontSize) {
  if (text.empty()) return {0, 0};
  // At size 20, "añb", a line break and "c" make 3 characters at the widest and 2 lines: 3 * 0.5 *
  // 20 = 30 by 2 * 1.2 * 20 = 48. A trailing line break still adds a line.
  int lines = 1, column = 0, widest = 0;
  for (unsigned char c : text) {
    if (c == '\n') {
      ++lines;
      column = 0;
    } else if ((c & 0xC0) != 0x80) {  // not a continuation byte: a new code point
      // Incremented first, so widest includes the character just read.
      widest = std::max(widest, ++column);
    }
  }
  return {float(widest) * kTextAdvance * fontSize, float(lines) * kTextLineHeight * fontSize};
}

}  // namespace eng
