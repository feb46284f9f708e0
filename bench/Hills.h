#pragma once
// Rolling hills for the benchmark savannas: 129 x 129 terrain samples, nowhere steeper than
// about 10°, as the JSON of a content/terrain file.
#include <cmath>
#include <sstream>
#include <string>

namespace bench {

inline std::string rollingHillsJson() {
  std::ostringstream s;
  s << R"({"columns": 129, "rows": 129, "heights": [)";
  for (int z = 0; z < 129; ++z) {
    for (int x = 0; x < 129; ++x) {
      const double h = 0.5 + 0.25 * std::sin(x * 0.15) * std::cos(z * 0.11) + 0.05 * std::sin((x + z) * 0.4);
      s << (x || z ? "," : "") << h;
    }
  }
  s << "]}";
  return s.str();
}

}  // namespace bench
