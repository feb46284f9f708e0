#pragma once
// The saved list of tamed candidates ("TamedAllies"): decimal indexes into the registry's
// candidate list, separated by one character. Pure functions, no engine.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TamedAlliesList {
  std::vector<int> ids;  // valid indexes, ascending, each once
  std::size_t dropped = 0;  // pieces that were empty, not decimal, out of range or repeated
};

// Reads `text`; an index is valid when 0 <= index < candidates (and fits an int). Never reads
// past the text, whatever `candidates` is; time and memory grow with the text's length.
TamedAlliesList ParseTamedAllies(std::string_view text, char separator, std::size_t candidates);

// The stored form of `ids` (in the order given): "0,1,4".
std::string FormatTamedAllies(const std::vector<int>& ids, char separator);
