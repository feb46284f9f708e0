#include "engine/core/Log.h"

#include <cstdio>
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

void write(LogLevel level, std::string_view message) {
  if (level < g_level || level == LogLevel::Off) return;
  if (g_sink) g_sink(level, message);
  if (level >= g_stderrLevel) {
    std::fprintf(stderr, "tidemaw %s: %.*s\n", levelName(level), int(message.size()), message.data());
  }
  if (g_file) {
    std::fprintf(g_file, "%s: %.*s\n", levelName(level), int(message.size()), message.data());
    std::fflush(g_file);
  }
}

void setLevel(LogLevel level) { g_level = level; }
LogLevel level() { return g_level; }
void setStderrLevel(LogLevel level) { g_stderrLevel = level; }
LogLevel stderrLevel() { return g_stderrLevel; }

bool openFile(const std::string& path) {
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
