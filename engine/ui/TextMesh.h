#pragma once
// Text in the 3D world (floating numbers, signs). One font unit is characterSize / 10 world
// units, so fontSize 10 at characterSize 1 makes lines about 1.2 units tall.
#include <string>

#include "engine/ui/Text.h"
#include "engine/ui/WorldRenderer.h"

namespace eng {

class TextMesh : public WorldRenderer {
 public:
  std::string text;
  std::string font = "DejaVuSans";
  int fontSize = 10;
  float characterSize = 1;
  TextAlignment anchor = TextAlignment::middleCenter;  // which point of the text sits at the origin
  bool shadow = true;  // a dark drop shadow under the glyphs (reads over sky and sand)

  void SetText(const std::string& t) { text = t; }
  vec2 worldSize() const { return measureText(text, float(fontSize)) * (characterSize * 0.1f); }
};

}  // namespace eng
