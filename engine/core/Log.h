#pragma once
// Log lines with levels, to stderr and (once opened) a log file. Main thread only.
#include <string>
#include <string_view>
#include <functional>

namespace eng {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3, Off = 4 };

namespace log {

void write(LogLevel level, std::string_view message);
inline void debug(std::string_view m) { write(LogLevel::Debug, m); }
inline void info(std::string_view m) { write(LogLevel::Info, m); }
inline void warn(std::string_view m) { write(LogLevel::Warn, m); }
inline void error(std::string_view m) { write(LogLevel::Error, m); }

// Lines below this level are dropped (default Info).
void setLevel(LogLevel level);
LogLevel level();
// Lines at or above this level also go to stderr (default Warn; the runner lowers it).
void setStderrLevel(LogLevel level);
LogLevel stderrLevel();
// Appends every line to this file; returns false (and logs) when it cannot be opened.
bool openFile(const std::string& path);
void closeFile();

// Tests capture lines through a sink; returns the previous one. nullptr removes it.
using Sink = std::function<void(LogLevel, std::string_view)>;
Sink setSink(Sink sink);

const char* levelName(LogLevel level);

// Length of the well-formed UTF-8 sequence starting at s[i] (no overlongs, no surrogates, at
// most U+10FFFF), or 0 when the byte there starts none.
std::size_t utf8At(std::string_view s, std::size_t i);

// Outside text as a log line may quote it: control bytes and bytes that are not UTF-8
// escaped (\xNN), cut after `maxBytes` with the size left out said.
std::string printable(std::string_view text, std::size_t maxBytes = 200);
// Lines are cut to this many bytes (a line that quotes a 10 MB string is not a log line).
constexpr std::size_t kMaxLineBytes = 4096;

}  // namespace log
}  // namespace eng
