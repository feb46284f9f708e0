#pragma once
// Reading the values of a model file with messages that name the file, the line and the
// part: where each value sits, the readers of sizes, places, names and colours, and the
// shape keys of one part or detail.
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/model/Primitives.h"

namespace eng::modelfile {

using nlohmann::json;

// The place of a value in one of the files read, for messages.
struct Source {
  std::shared_ptr<const std::string> file;
  std::shared_ptr<const std::string> text;
  std::string pointer;

  Source at(std::string_view key) const;
  Source at(std::size_t index) const;
  std::string prefix() const;  // "file:line: "
};

// A bad file: the whole message, place included.
struct ModelError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] void fail(const Source& s, const std::string& what);

// A bad value, before it is known where it sits.
struct BadValue : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What a value was, for messages: string "x", number 5, array [1,2].
std::string show(const json& j);
float number(const json& j, const char* expected);
vec3 readSize(const json& j);    // a number or [x, y, z], each above 0
vec3 readPlace(const json& j);   // [x, y, z] within the length limit
vec3 readAngles(const json& j);  // [x, y, z] in degrees
// A part name: it becomes a scene object's name and a step of a path.
std::string readName(const json& j);

using Palette = std::map<std::string, Color, std::less<>>;
Color readColourLiteral(const json& j);
// A literal colour, or the name of one in the palette.
Color readColour(const json& j, const Palette& palette);

// An object in the data (a part or one of its details) that can point at its keys.
struct Entry {
  const json& j;
  std::function<Source(std::string_view key)> source;  // empty key: the entry itself
  std::string label;

  const json* get(std::string_view key) const {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
  }
  [[noreturn]] void fail(std::string_view key, const std::string& what) const;
  [[noreturn]] void failHere(const std::string& what) const;
  // Reads `key` through `reader` when present; a BadValue becomes a message at the key.
  template <class T, class F>
  bool read(std::string_view key, T& out, F&& reader) const {
    const json* v = get(key);
    if (!v) return false;
    try {
      out = reader(*v);
    } catch (const BadValue& e) {
      fail(key, e.what());
    }
    return true;
  }
  void allowOnly(std::initializer_list<std::string_view> keys, const char* kindName) const;
};

// The shape keys of a part or a detail: shape, size, colour, segments, axis, taper.
void readShape(const Entry& e, ShapeParams& s, bool detail, const Palette& palette);

}  // namespace eng::modelfile
