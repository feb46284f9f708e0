#include "engine/core/JsonText.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace eng {

using nlohmann::json;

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
  bool key(json::string_t& k) {
    stack_.back().key = k;
    if (line_ == 0 && here() == target_) line_ = lineAt(text_, lastRead());
    return line_ == 0;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) {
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
  void begin() {
    if (line_ == 0 && here() == target_) line_ = lineAt(text_, lastRead());
  }
  bool scalar() {
    begin();
    advance();
    return line_ == 0;
  }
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

int jsonLineOf(std::string_view text, std::string_view pointer) {
  if (pointer.empty()) return 1;
  const char* cursor = text.data();
  LineFinder finder(text, pointer, &cursor);
  TrackingIterator first{text.data(), &cursor}, last{text.data() + text.size(), &cursor};
  json::sax_parse(first, last, &finder, json::input_format_t::json, true, true);
  return finder.line();
}

bool readJsonFile(const std::filesystem::path& file, json& out, std::string& error, std::string* textOut) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot read the file";
    return false;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  std::string text = buf.str();
  try {
    out = json::parse(text, nullptr, true, true);
  } catch (const json::parse_error& e) {
    std::string what = e.what();
    // The library's own text already names line and column; keep just its reason.
    std::size_t colon = what.find(": ", what.find("parse error"));
    std::string reason = colon == std::string::npos ? what : what.substr(colon + 2);
    error = file.string() + ":" + std::to_string(lineAt(text, e.byte > 0 ? e.byte - 1 : 0)) + ": bad JSON: " + reason;
    return false;
  }
  if (textOut) *textOut = std::move(text);
  return true;
}

}  // namespace eng
