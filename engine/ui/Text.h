#pragma once
// An on-screen text label. Headless layout measures with a fixed advance per character:
// every character is kTextAdvance × fontSize wide and a line kTextLineHeight × fontSize tall; the
// renderer sets the glyphs with the real font inside the same rect.
#include <string>
#include <string_view>

#include "engine/ui/Graphic.h"

namespace eng {

enum class TextAlignment {
  upperLeft = 0, upperCenter, upperRight,
  middleLeft, middleCenter, middleRight,
  lowerLeft, lowerCenter, lowerRight,
};

inline constexpr float kTextAdvance = 0.5f;
inline constexpr float kTextLineHeight = 1.2f;

// Width of the longest line and height of all lines, in the units of `fontSize`.
// Characters are UTF-8 code points; "\n" breaks lines.
vec2 measureText(std::string_view text, float fontSize);

class Text : public Graphic {
 public:
  std::string text;
  std::string font = "DejaVuSans";
  int fontSize = 14;
  TextAlignment alignment = TextAlignment::upperLeft;
  bool wrap = false;  // the renderer breaks lines at spaces to fit the rect's width
  // A dark drop shadow under the glyphs, so the text reads over sky and sand alike (the
  // renderer leaves it off dark lettering, where it would only smudge).
  bool shadow = true;

  void SetText(const std::string& t) { text = t; }
  vec2 preferredSize() const override { return measureText(text, float(fontSize)); }
};

}  // namespace eng
