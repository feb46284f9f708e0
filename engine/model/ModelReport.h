#pragma once
// A table of every model in a library: parts, triangles, vertices and size at rest. The
// numbers in docs/models.md come from it.
#include <string>

#include "engine/model/ModelLibrary.h"

namespace eng {

// Markdown rows, one per model file; a model that fails to load shows its message.
std::string modelReport(ModelLibrary& library);

}  // namespace eng
