/*
 * Builds a Markdown table by fetching each listed model through the library, which loads those not
 * yet kept. Failed models get a row with their message and add nothing to the triangle total.
 */
#include "engine/model/ModelReport.h"

#include <cstdio>

namespace eng {

std::string modelReport(ModelLibrary& library) {
  std::string out = "| model | parts | triangles | vertices | size x × y × z (m) |\n|---|---:|---:|---:|---|\n";
  int total = 0;
  for (const std::string& name : library.names()) {
    std::string error;
    auto m = library.get(name, error);
    if (!m) {
      out += "| " + name + " | failed: " + error + " | | | |\n";
      continue;
    }
    // Size is the difference between the corners of the bounds at rest.
    vec3 lo, hi;
    m->restBounds(lo, hi);
    const vec3 size = hi - lo;
    char line[256];
    std::snprintf(line, sizeof line, "| %s | %zu | %d | %d | %.2f × %.2f × %.2f |\n", name.c_str(), m->parts.size(),
                  m->triangleCount(), m->vertexCount(), double(size.x), double(size.y), double(size.z));
    out += line;
    total += m->triangleCount();
  }
  out += "| all | | " + std::to_string(total) + " | | |\n";
  return out;
}

}  // namespace eng
