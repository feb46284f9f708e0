/*
 * Parses JSON text into a DOM, with errors that start with a line number, and finds the line on
 * which the value at a JSON pointer stands. readJsonFile loads the text and hands it to parseJson,
 * which parses a second time through FailureFinder when the library gives no position. jsonLineOf
 * keeps no DOM: LineFinder follows the SAX events and reads the parser's place from a cursor that
 * TrackingIterator moves. Both sides must spell pointers alike, so LineFinder builds its own with
 * appendPointer.
 */
#include "engine/core/JsonText.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace eng {

using nlohmann::json;

// Escapes the two characters that have a meaning in a pointer, so a key holding a slash stays one
// segment: "a/b~c" is appended as "/a~1b~0c".
void appendPointer(std::string& pointer, std::string_view key) {
  pointer += '/';
  for (char c : key) {
    if (c == '~') {
      pointer += "~0";
    } else if (c == '/') {
      pointer += "~1";
    } else {
      pointer += c;
    }
  }
}

void appendPointer(std::string& pointer, std::size_t index) {
  pointer += '/';
  pointer += std::to_string(index);
}

namespace {
int lineAt(std::string_view text, std::size_t pos) {
  pos = std::min(pos, text.size());
  return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(pos), '\n'));
}

// An iterator that publishes how far the parser has read, so SAX events know their place.
struct TrackingIterator {
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;
  const char* p = nullptr;
  // Shared by every copy of the iterator, so the place is known whichever copy the parser
  // advances.
  const char** cursor = nullptr;
  reference operator*() const { return *p; }
  TrackingIterator& operator++() {
    *cursor = ++p;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator t = *this;
    ++*this;
    return t;
  }
  bool operator==(const TrackingIterator& o) const { return p == o.p; }
};

// Keeps one frame for each open container, holding the current key or index; joined, they give the
// pointer of the value being read. For "/a/1" in {"a":[5,7]}, the 5 is seen as "/a/0", advance
// raises the index, and the 7 matches. Handlers return false once line_ is set, which stops the
// parser at the first match.
class LineFinder {
 public:
  LineFinder(std::string_view text, std::string_view target, const char** cursor)
      : text_(text), target_(target), cursor_(cursor) {}
  int line() const { return line_; }

  bool null() { return scalar(); }
  bool boolean(bool) { return scalar(); }
  bool number_integer(json::number_integer_t) { return scalar(); }
  bool number_unsigned(json::number_unsigned_t) { return scalar(); }
  bool number_float(json::number_float_t, const json::string_t&) { return scalar(); }
  bool string(json::string_t&) { return scalar(); }
  bool binary(json::binary_t&) { return scalar(); }
  bool start_object(std::size_t) {
    begin();
    stack_.push_back({false, 0, {}});
    return line_ == 0;
  }
  // A member is matched at its key, before its value is read, so the line is the key's even when
  // the value starts further down.
  bool key(json::string_t& k) {
    stack_.back().key = k;
    if (line_ == 0 && here() == target_) line_ = lineAt(text_, lastRead());
    return line_ == 0;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) {
    // Compared before the push, while the stack still names the array itself and not its first
    // element.
    begin();
    stack_.push_back({true, 0, {}});
    return line_ == 0;
  }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  struct Frame {
    bool array;
    std::size_t index;
    std::string key;
  };
  // The parser reads one character past a number; the character before the cursor is the
  // token's own last one, so the line is right also for a number that ends a line.
  std::size_t lastRead() const {
    std::size_t pos = std::size_t(*cursor_ - text_.data());
    return pos > 0 ? pos - 1 : 0;
  }
  std::string here() const {
    std::string p;
    for (const Frame& f : stack_) {
      if (f.array) {
        appendPointer(p, f.index);
      } else {
        appendPointer(p, f.key);
      }
    }
    return p;
  }
  // Finds array elements; a member has already matched at its key and ended the parse.
  void begin() {
    if (line_ == 0 && here() == target_) line_ = lineAt(text_, lastRead());
  }
  bool scalar() {
    begin();
    advance();
    return line_ == 0;
  }
  // The closed container was itself a value, so after the pop it counts as one element if an array
  // encloses it.
  bool close() {
    stack_.pop_back();
    advance();
    return line_ == 0;
  }
  void advance() {
    if (!stack_.empty() && stack_.back().array) ++stack_.back().index;
  }
  std::string_view text_;
  std::string target_;
  const char** cursor_;
  std::vector<Frame> stack_;
  int line_ = 0;
};
}  // namespace

std::string jsonExcerpt(const nlohmann::json& j) {
  // The limit of 60 includes the dots: 61 bytes are cut to 57 plus 3.
  std::string s = j.dump();
  return s.size() <= 60 ? s : s.substr(0, 57) + "...";
}

int jsonLineOf(std::string_view text, std::string_view pointer) {
  if (pointer.empty()) return 1;
  const char* cursor = text.data();
  LineFinder finder(text, pointer, &cursor);
  TrackingIterator first{text.data(), &cursor}, last{text.data() + text.size(), &cursor};
  // The result is ignored because stopping at a match also returns false. The line stays 0 when
  // the pointer is not found or the text breaks before it. Comments are accepted here.
  json::sax_parse(first, last, &finder, json::input_format_t::json, true, true);
  return finder.line();
}

namespace {
// Finds where a failure the DOM parser reports without a position (a number too big for a
// double) happens: the SAX parser passes the position of each failure.
struct FailureFinder : nlohmann::json_sax<json> {
  std::size_t at = 0;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    at = position;
    return false;
  }
};

// The library's reason without its "[json.exception...]" tag and its own position words,
// quoted input capped and escaped.
std::string reasonOf(const std::string& what) {
  std::string r = what;
  // "[json.exception.out_of_range.406] number overflow" becomes "number overflow"; a parse error
  // also loses everything up to its first colon and space.
  if (const std::size_t tag = r.find("] "); tag != std::string::npos) r.erase(0, tag + 2);
  if (r.rfind("parse error", 0) == 0) {
    if (const std::size_t colon = r.find(": "); colon != std::string::npos) r.erase(0, colon + 2);
  }
  return log::printable(r, 200);
}
}  // namespace

std::optional<int64_t> jsonInteger(const json& j) {
  // Goes first because is_number_integer is also true for unsigned values, and one above INT64_MAX
  // would not fit the signed result. Floats give nullopt, even 3.0.
  if (j.is_number_unsigned()) {
    const auto u = j.get<uint64_t>();
    if (u > uint64_t(INT64_MAX)) return std::nullopt;
    return int64_t(u);
  }
  if (j.is_number_integer()) return j.get<int64_t>();
  return std::nullopt;
}

bool parseJson(std::string_view text, json& out, std::string& error, bool comments, int maxDepth) {
  // The parser stops at a NUL as at the end of the text; JSON never holds a raw one.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    error = std::to_string(lineAt(text, nul)) + ": bad JSON: a NUL byte (the text is damaged or not JSON)";
    return false;
  }
  bool tooDeep = false;
  try {
    out = json::parse(
        text,
        [&](int depth, json::parse_event_t, json&) {
          // Returning false discards a value but does not stop the parser, so the flag stays set,
          // later values are dropped too, and the failure is reported after the parse. A syntax
          // error further on is therefore reported instead.
          if (depth > maxDepth) tooDeep = true;
          return !tooDeep;
        },
        true, comments);
  } catch (const json::parse_error& e) {
    error = std::to_string(lineAt(text, e.byte > 0 ? e.byte - 1 : 0)) + ": bad JSON: " + reasonOf(e.what());
    return false;
  } catch (const json::exception& e) {
    FailureFinder finder;
    // Uses the same comments setting, so this pass gets as far as the first one did.
    json::sax_parse(text, &finder, json::input_format_t::json, true, comments);
    error = std::to_string(lineAt(text, finder.at > 0 ? finder.at - 1 : 0)) + ": bad JSON: " + reasonOf(e.what());
    return false;
  }
  if (tooDeep) {
    // Values have been discarded by now, so the partial result is replaced by null.
    out = json();
    error = "1: bad JSON: nested deeper than " + std::to_string(maxDepth) + " levels";
    return false;
  }
  return true;
}

bool readJsonFile(const std::filesystem::path& file, json& out, std::string& error, std::string* textOut) {
  // Binary mode keeps the bytes as they are in the file, with no newline translation.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot read the file";
    return false;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  std::string text = buf.str();
  if (!parseJson(text, out, error)) {
    // Joins up as "a.json:3: bad JSON: ...", since parseJson starts its message with the line.
    error = file.string() + ":" + error;
    return false;
  }
  if (textOut) *textOut = std::move(text);
  return true;
}

}  // namespace eng
