// The saved "TamedAllies" list: the first byte picks the separator, the rest is the text.
#include <cstdlib>
#include <string_view>

#include "game/herd/TamedAllies.h"
#include "tests/fuzz/FuzzTarget.h"

TIDEMAW_FUZZ_TARGET(tamed_allies) {
  if (size == 0) return 0;
  const char sep = char(data[0]);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const TamedAlliesList list = ParseTamedAllies(text, sep, 40);
  if (list.ids.size() > 40) std::abort();
  // What is stored again reads back the same.
  if (sep < '0' || sep > '9') {
    const TamedAlliesList again = ParseTamedAllies(FormatTamedAllies(list.ids, sep), sep, 40);
    if (again.ids != list.ids) std::abort();
  }
  return 0;
}
