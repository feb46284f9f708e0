/*
 * Filters, tidies and delivers log lines. A line that passes the level is escaped and capped if it
 * needs it, and the same text then goes to the sink, to stderr when severe enough, and to the open
 * file. The levels, file and sink are globals without a lock, shared by the setters and the
 * writer.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <algorithm>
#include <string>

namespace eng::log {
namespace {
LogLevel g_level = LogLevel::Info;
LogLevel g_stderrLevel = LogLevel::Warn;
std::FILE* g_file = nullptr;
Sink g_sink;
}  // namespace

const char* levelName(LogLevel level) {
  static const char* names[] = {"debug", "info", "warn", "error", "off"};
  return names[static_cast<int>(level)];
}

// The caller must pass i below s.size(): s[i] is read before any check.
std::size_t utf8At(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // Only the second byte has a narrowed range: E0 80 would start an overlong form and ED A0 a
    // surrogate.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return 0;
  }
  return n;
}

namespace {

bool isClean(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = utf8At(s, i);
    // The same test as in printable. A newline fails it, so a message cannot spread over several
    // log lines.
    if (n == 0 || (c < 0x20 && c != '\t') || c == 0x7F) return false;
    i += n;
  }
  return true;
}
}  // namespace

std::string printable(std::string_view text, std::size_t maxBytes) {
  std::string out;
  out.reserve(std::min(text.size(), maxBytes) + 32);
  std::size_t i = 0;
  // The limit counts escaped output, not input. The last piece may pass it by up to 3 bytes, as
  // when a 4-byte escape starts at maxBytes - 1.
  while (i < text.size() && out.size() < maxBytes) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = utf8At(text, i);
    if (n == 0 || (c < 0x20 && c != '\t') || c == 0x7F) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  if (i < text.size()) out += "... (" + std::to_string(text.size() - i) + " more bytes)";
  return out;
}

void write(LogLevel level, std::string_view raw) {
  // Off is tested by itself because at level Off the first comparison lets it through.
  if (level < g_level || level == LogLevel::Off) return;
  // Lines quote outside text; what reaches the terminal and the file is capped and escaped.
  std::string cleaned;
  // May come to view `cleaned`, which is declared outside the branch so that it lives until the
  // last output.
  std::string_view message = raw;
  if (raw.size() > kMaxLineBytes || !isClean(raw)) {
    cleaned = printable(raw, kMaxLineBytes);
    message = cleaned;
  }
  if (g_sink) g_sink(level, message);
  if (level >= g_stderrLevel) {
    std::fprintf(stderr, "tidemaw %s: %.*s\n", levelName(level), int(message.size()), message.data());
  }
  if (g_file) {
    std::fprintf(g_file, "%s: %.*s\n", levelName(level), int(message.size()), message.data());
    // Flushed per line, so a later crash of the process does not lose it.
    std::fflush(g_file);
  }
}

void setLevel(LogLevel level) { g_level = level; }
LogLevel level() { return g_level; }
void setStderrLevel(LogLevel level) { g_stderrLevel = level; }
LogLevel stderrLevel() { return g_stderrLevel; }

bool openFile(const std::string& path) {
  // Closing first leaves g_file null if the open fails, so the warning below skips the file
  // branch.
  closeFile();
  g_file = std::fopen(path.c_str(), "a");
  if (!g_file) {
    write(LogLevel::Warn, "cannot open log file " + path + "; logging to stderr only");
    return false;
  }
  return true;
}

void closeFile() {
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
}

Sink setSink(Sink sink) {
  Sink old = std::move(g_sink);
  g_sink = std::move(sink);
  return old;
}

}  // namespace eng::log
