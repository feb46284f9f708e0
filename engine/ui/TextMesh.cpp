/*
 * Registers TextMesh's fields and its SetText method under string names, on top of what
 * WorldRenderer registers, so they can be reached by name.
 */
#include "engine/ui/TextMesh.h"

#include "engine/core/Describe.h"

namespace eng {

TIDEMAW_COMPONENT(TextMesh) {
  d.inherit<WorldRenderer>();
  d.field("text", &TextMesh::text);
  d.field("font", &TextMesh::font);
  d.field("fontSize", &TextMesh::fontSize);
  d.field("characterSize", &TextMesh::characterSize);
  d.field("anchor", &TextMesh::anchor);
  d.field("shadow", &TextMesh::shadow);
  d.method("SetText", &TextMesh::SetText);
}

}  // namespace eng
