#pragma once
// Reading JSON data files (comments allowed) with errors that name a line.
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace eng {

// Reads and parses a file; on failure returns false with "file:line: what" in `error`.
bool readJsonFile(const std::filesystem::path& file, nlohmann::json& out, std::string& error, std::string* text = nullptr);

// The 1-based line where the value at a JSON pointer ("/objects/2/name") starts, or 0.
int jsonLineOf(std::string_view text, std::string_view pointer);

// Appends an escaped pointer segment ("/" + key with ~ and / escaped).
void appendPointer(std::string& pointer, std::string_view key);
void appendPointer(std::string& pointer, std::size_t index);

}  // namespace eng
