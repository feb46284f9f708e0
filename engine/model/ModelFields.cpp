/*
 * Turns JSON values into checked model values, and bad ones into messages that say where they sit.
 * The value readers know nothing of the place and throw BadValue; Entry::read catches that and
 * fails with a ModelError naming file, line, part and key. A shape is read through this path key
 * by key, its kind first, because the rules for the later keys depend on it.
 */
#include "engine/model/ModelFields.h"

#include <algorithm>
#include <cmath>

#include "engine/core/JsonText.h"
#include "engine/core/Reflection.h"
#include "engine/model/ModelData.h"

namespace eng::modelfile {

namespace {
// An element that is not a number is reported with the whole array; one out of range is reported
// alone, by number().
vec3 vector3(const json& j, const char* expected) {
  if (!j.is_array() || j.size() != 3) throw BadValue(std::string("expected ") + expected + ", got " + show(j));
  vec3 v;
  for (int i = 0; i < 3; ++i) {
    if (!j[std::size_t(i)].is_number()) throw BadValue(std::string("expected ") + expected + ", got " + show(j));
    v[i] = number(j[std::size_t(i)], expected);
  }
  return v;
}
}  // namespace

// The copy shares the file name and text and extends only its own pointer, so the parent's place
// stays usable for other keys.
Source Source::at(std::string_view key) const {
  Source s = *this;
  appendPointer(s.pointer, key);
  return s;
}

Source Source::at(std::size_t index) const {
  Source s = *this;
  appendPointer(s.pointer, index);
  return s;
}

std::string Source::prefix() const {
  int line = text ? jsonLineOf(*text, pointer) : 0;
  return *file + ":" + std::to_string(std::max(line, 1)) + ": ";
}

void fail(const Source& s, const std::string& what) { throw ModelError(s.prefix() + what); }

std::string show(const json& j) {
  std::string s = j.dump();
  // A dump of 41 characters becomes 37 plus three dots, so at most 40 are shown.
  if (s.size() > 40) s = s.substr(0, 37) + "...";
  switch (j.type()) {
    case json::value_t::string: return "string " + s;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "number " + s;
    case json::value_t::boolean: return "bool " + s;
    case json::value_t::null: return "null";
    case json::value_t::array: return "array " + s;
    default: return "object";
  }
}

float number(const json& j, const char* expected) {
  if (!j.is_number()) throw BadValue(std::string("expected ") + expected + ", got " + show(j));
  double d = j.get<double>();
  // Checked as a double, before narrowing to float: 1000000 passes and 1000001 is refused.
  if (!std::isfinite(d) || std::abs(d) > 1e6) throw BadValue(std::string("expected ") + expected + ", got " + show(j));
  return float(d);
}

vec3 readSize(const json& j) {
  const char* what = "a size [x, y, z] of positive metres";
  // A single number is used for all three directions: 0.5 gives [0.5, 0.5, 0.5].
  vec3 v = j.is_number() ? vec3(number(j, what)) : vector3(j, what);
  for (int i = 0; i < 3; ++i) {
    if (!(v[i] > 0) || v[i] > kMaxModelLength) throw BadValue("sizes are above 0 and at most 1000 metres, got " + j.dump());
  }
  return v;
}

vec3 readPlace(const json& j) {
  vec3 v = vector3(j, "[x, y, z] in metres");
  for (int i = 0; i < 3; ++i) {
    if (std::abs(v[i]) > kMaxModelLength) throw BadValue("places are within 1000 metres, got " + j.dump());
  }
  return v;
}

// Angles are not wrapped: 450 stays 450, and only the range check in number() limits them.
vec3 readAngles(const json& j) { return vector3(j, "Euler angles [x, y, z] in degrees"); }

std::string readName(const json& j) {
  if (!j.is_string()) throw BadValue("expected a name, got " + show(j));
  const std::string& s = j.get_ref<const std::string&>();
  // A slash would split the name in object paths and in mesh names such as "zebra/Head".
  if (s.empty() || s.size() > 100 || s.find('/') != std::string::npos)
    throw BadValue("a name is 1 to 100 characters without '/', got " + show(j));
  for (char c : s) {
    // Where char is signed, the bytes of non-ASCII letters are negative; without the cast they
    // would count as control characters.
    if (static_cast<unsigned char>(c) < 0x20) throw BadValue("a name has no control characters");
  }
  // readPart takes the parent "Root" to mean no parent, so nothing could hang from a part of that
  // name.
  if (s == "Root") throw BadValue("\"Root\" names the model's own object; a part needs another name");
  return s;
}

Color readColourLiteral(const json& j) {
  Color c;
  ReadContext ctx;
  try {
    TypeOf<Color>::get()->read(&c, j, ctx);
  } catch (const FieldError& e) {
    // Changed to BadValue so that Entry::read can add the key's place.
    throw BadValue(e.what());
  }
  return c;
}

Color readColour(const json& j, const Palette& palette) {
  // The '#' tells a literal from a name, which is why the palette refuses names that start with
  // it. An unknown name fails here and is not tried as a literal.
  if (j.is_string() && !j.get_ref<const std::string&>().starts_with('#')) {
    auto it = palette.find(j.get_ref<const std::string&>());
    if (it == palette.end()) throw BadValue("no colour " + j.dump() + " in the palette");
    return it->second;
  }
  return readColourLiteral(j);
}

// The free function is called by its full name because the member of the same name hides it.
void Entry::fail(std::string_view key, const std::string& what) const {
  ::eng::modelfile::fail(source(key), label + " > " + std::string(key) + ": " + what);
}

void Entry::failHere(const std::string& what) const { ::eng::modelfile::fail(source(""), label + ": " + what); }

// Stops at the first unknown key, so two misspelt keys are reported one at a time, each with the
// list of known ones.
void Entry::allowOnly(std::initializer_list<std::string_view> keys, const char* kindName) const {
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (std::find(keys.begin(), keys.end(), it.key()) != keys.end()) continue;
    std::string list;
    for (std::string_view k : keys) list += (list.empty() ? "" : ", ") + std::string(k);
    fail(it.key(), std::string("unknown key of ") + kindName + " (known: " + list + ")");
  }
}

constexpr std::string_view kShapeList = "box, ellipsoid, cylinder, cone, capsule or none";

void readShape(const Entry& e, ShapeParams& s, bool detail, const Palette& palette) {
  const json* shape = e.get("shape");
  if (!shape) e.failHere("needs a \"shape\" (" + std::string(kShapeList) + ")");
  e.read("shape", s.shape, [&](const json& j) {
    Shape out;
    if (!j.is_string() || !shapeFromName(j.get<std::string>(), out))
      throw BadValue("unknown shape " + j.dump() + " (" + std::string(kShapeList) + ")");
    if (detail && out == Shape::None) throw BadValue("a detail draws something: \"none\" is for parts");
    return out;
  });
  // A bare joint draws nothing; what a base file gave it for drawing is left aside.
  if (s.shape == Shape::None) return;
  if (!e.read("size", s.size, readSize)) e.failHere("needs a \"size\" [x, y, z]");
  e.read("colour", s.colour, [&](const json& j) { return readColour(j, palette); });
  s.segments = 8;
  // Keys merged from a base file count too: a part changed to a shape that is not round is refused
  // while it still carries "segments".
  if (e.get("segments") && !shapeIsRound(s.shape)) e.fail("segments", "only round shapes have segments");
  e.read("segments", s.segments, [](const json& j) {
    const auto v = jsonInteger(j);
    if (!v || *v < kMinSegments || *v > kMaxSegments) throw BadValue("expected a whole number from 3 to 32, got " + show(j));
    return int(*v);
  });
  e.read("axis", s.axis, [](const json& j) {
    Axis a;
    if (!j.is_string() || !axisFromName(j.get<std::string>(), a))
      throw BadValue("unknown axis " + j.dump() + " (x, y, z, -x, -y or -z)");
    return a;
  });
  // The default depends on the shape, so it is set only now, and a "taper" key then replaces it.
  s.taper = defaultTaper(s.shape);
  if (e.get("taper") && (s.shape == Shape::Ellipsoid || s.shape == Shape::Capsule))
    e.fail("taper", "only boxes, cylinders and cones taper");
  e.read("taper", s.taper, [](const json& j) {
    float t = number(j, "a number from 0 to 4");
    if (t < 0 || t > 4) throw BadValue("expected a number from 0 to 4, got " + j.dump());
    return t;
  });
}

}  // namespace eng::modelfile
