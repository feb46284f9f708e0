/*
 * Converts between the saved text and a list of candidate indexes. Parsing cuts the text at the
 * separators and counts bad pieces instead of failing, then sorts and removes repeats. Formatting
 * joins the ids just as given.
 */
#include "game/herd/TamedAllies.h"

#include <algorithm>
#include <charconv>
#include <climits>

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
  for (std::size_t begin = 0;;) {
    const std::size_t end = text.find(separator, begin);
    const std::string_view piece = Trimmed(text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
    unsigned long long value = 0;
    const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Parsing stops at the first non-digit, so ptr must reach the end of the piece: "3x" is
    // dropped, not read as 3.
    const bool decimal = !piece.empty() && piece.front() != '-' && ec == std::errc{} && ptr == piece.data() + piece.size();
    if (decimal && value < candidates && value <= unsigned(INT_MAX)) out.ids.push_back(int(value));
    else ++out.dropped;
    // Tested after the piece is handled, so the last one counts too; "0,1," ends in an empty piece
    // and drops one.
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  // Ascending, each once: repeats count as dropped.
  std::sort(out.ids.begin(), out.ids.end());
  const auto repeats = std::unique(out.ids.begin(), out.ids.end());
  // Counted before the erase shortens the list: "2,0,2" keeps 0 and 2 and drops one.
  out.dropped += std::size_t(out.ids.end() - repeats);
  out.ids.erase(repeats, out.ids.end());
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
