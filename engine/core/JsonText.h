#pragma once
// Reading JSON data files (comments allowed) with errors that name a line.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace eng {

// Parses a whole JSON text; on failure returns false with "line: what" in `error`. Every
// failure counts, not only bad syntax: a number beyond a double (1e400), nesting deeper than
// `maxDepth`, and any byte after the document (a NUL and garbage after it included).
bool parseJson(std::string_view text, nlohmann::json& out, std::string& error, bool comments = true, int maxDepth = 256);

// A JSON integer as int64, or nothing when it is not an integer or does not fit (an unsigned
// value above INT64_MAX would otherwise read back negative: 18446744073709551615 as -1).
std::optional<int64_t> jsonInteger(const nlohmann::json& j);

// Reads and parses a file; on failure returns false with "file:line: what" in `error`.
bool readJsonFile(const std::filesystem::path& file, nlohmann::json& out, std::string& error, std::string* text = nullptr);

// The 1-based line where the value at a JSON pointer ("/objects/2/name") starts, or 0.
int jsonLineOf(std::string_view text, std::string_view pointer);

// A value as a log line quotes it: its JSON text, cut short past 60 characters.
std::string jsonExcerpt(const nlohmann::json& j);

// Appends an escaped pointer segment ("/" + key with ~ and / escaped).
void appendPointer(std::string& pointer, std::string_view key);
void appendPointer(std::string& pointer, std::size_t index);

}  // namespace eng
