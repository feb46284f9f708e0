#include "game/herd/TamedAllies.h"

#include <charconv>

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

TamedAlliesList ParseTamedAllies(std::string_view text, char separator, std::size_t candidates) {
  TamedAlliesList out;
  if (text.empty()) return out;
  std::vector<bool> seen(candidates, false);
  for (std::size_t begin = 0;;) {
    const std::size_t end = text.find(separator, begin);
    const std::string_view piece = Trimmed(text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
    long long value = -1;
    const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    const bool decimal = !piece.empty() && ec == std::errc{} && ptr == piece.data() + piece.size();
    if (decimal && value >= 0 && static_cast<unsigned long long>(value) < candidates && !seen[std::size_t(value)]) {
      seen[std::size_t(value)] = true;
    } else {
      ++out.dropped;
    }
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  for (std::size_t i = 0; i < candidates; ++i) {
    if (seen[i]) out.ids.push_back(int(i));
  }
  return out;
}

std::string FormatTamedAllies(const std::vector<int>& ids, char separator) {
  std::string text;
  for (int id : ids) {
    if (!text.empty()) text += separator;
    text += std::to_string(id);
  }
  return text;
}
