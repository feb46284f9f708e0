/*
 * Describes C++ types at run time and moves their values to and from JSON. The registry keeps
 * component kinds, records and enums by type and by name, and fills in a kind or record when it is
 * first looked up. A TypeInfo carries the read, write and copy functions of one type; without its
 * own reader or writer it picks a shared one by kind, which calls back into TypeInfo for elements
 * and fields. Bad data is thrown as FieldError, and lists and records extend its `where` on the
 * way out into a path to the value.
 */
#include "engine/core/Reflection.h"

#include <cfloat>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/core/FloatText.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"

namespace eng {

// ---- enums, kinds, records ------------------------------------------------------------------

const char* EnumInfo::nameOf(int v) const {
  // When two names share a value the first one listed is returned, so an alias may be written back
  // under the other name.
  for (const auto& [n, x] : values) {
    if (x == v) return n.c_str();
  }
  return nullptr;
}

bool EnumInfo::valueOf(std::string_view n, int& out) const {
  for (const auto& [name, x] : values) {
    if (name == n) {
      out = x;
      return true;
    }
  }
  return false;
}

namespace {
// The first match wins, unlike the backward search for methods and routines. The result points
// into the list itself, so it holds only while the list is not changed.
template <class V>
auto findByName(const V& list, std::string_view n) -> decltype(&list.front()) {
  for (const auto& x : list) {
    if (x.name == n) return &x;
  }
  return nullptr;
}
}  // namespace

const FieldInfo* RecordInfo::field(std::string_view n) const { return findByName(fields, n); }
const FieldInfo* ComponentKind::field(std::string_view n) const { return findByName(fields, n); }
// Later entries win, so a kind's own method shadows one it inherited.
const MethodInfo* ComponentKind::method(std::string_view n) const {
  for (auto it = methods.rbegin(); it != methods.rend(); ++it) {
    if (it->name == n) return &*it;
  }
  return nullptr;
}
// Searched from the back like the methods, so a routine added later hides an earlier one of the
// same name.
const RoutineInfo* ComponentKind::routine(std::string_view n) const {
  for (auto it = routines.rbegin(); it != routines.rend(); ++it) {
    if (it->name == n) return &*it;
  }
  return nullptr;
}

// Walks the bases recursively, so several bases and indirect ones are covered, and a kind counts
// as its own. Kinds are compared by address: pass the objects the registry hands out, not copies.
bool ComponentKind::isA(const ComponentKind* other) const {
  if (this == other) return true;
  return std::any_of(bases.begin(), bases.end(), [&](const ComponentKind* b) { return b->isA(other); });
}

Json ComponentKind::defaults() const {
  Json j = Json::object();
  // A kind that cannot be created has no sample to read, so its defaults are an empty object.
  if (!create) return j;
  // Defaults are read from a freshly made component, so they follow its constructor and member
  // initialisers without a second list to maintain.
  std::unique_ptr<Component> sample = create();
  for (const FieldInfo& f : fields) j[f.name] = f.type->write(f.address(static_cast<void*>(sample.get())));
  return j;
}

// Made on first use, so code that runs during static initialisation can already register here.
Registry& Registry::instance() {
  static Registry r;
  return r;
}

// Completes an entry when it is first needed. Lookups by name, by type and the full listing go
// through here, so callers of those do not have to ask for a description themselves.
template <class Info>
Info* Registry::finish(Entry<Info>& e) {
  if (!e.describe) return e.info.get();
  if (e.building) {
    log::error("registry: \"" + e.info->name + "\" inherits from itself");
    return e.info.get();
  }
  e.building = true;
  auto describe = std::move(e.describe);
  // Cleared before the call, so a description runs at most once per entry, even if it throws.
  // After a throw the info keeps whatever was filled in up to then, and later lookups return it as
  // it is.
  e.describe = nullptr;
  try {
    describe(*e.info);
  } catch (const std::exception& x) {
    log::error("registry: describing \"" + e.info->name + "\" failed: " + x.what());
  }
  e.building = false;
  return e.info.get();
}

void Registry::addKind(std::string name, std::type_index t, std::function<void(ComponentKind&)> describe) {
  // The first registration of a name stays; a second one is logged and dropped, even for another
  // type.
  if (kindNames_.count(name)) {
    log::error("registry: component kind \"" + name + "\" registered twice");
    return;
  }
  auto info = std::make_unique<ComponentKind>();
  info->name = name;
  info->type = t;
  // The description is only stored, not run, so registering does not need the base kinds to be
  // there yet. `name` is moved last, after its copy into the info.
  kinds_[t] = Entry<ComponentKind>{std::move(info), std::move(describe)};
  kindNames_.emplace(std::move(name), t);
  kindOrder_.push_back(t);
}

void Registry::addRecord(std::string name, std::type_index t, std::function<void(RecordInfo&)> describe) {
  auto info = std::make_unique<RecordInfo>();
  info->name = name;
  records_[t] = Entry<RecordInfo>{std::move(info), std::move(describe)};
  recordNames_.emplace(std::move(name), t);
}

void Registry::addEnum(std::string name, std::type_index t, std::vector<std::pair<std::string, int>> values) {
  auto info = std::make_unique<EnumInfo>();
  info->name = name;
  info->values = std::move(values);
  enums_[t] = std::move(info);
  enumNames_.emplace(std::move(name), t);
}

const ComponentKind* Registry::anonymousKind(std::type_index t, std::string name, uint32_t callbacks,
                                             std::unique_ptr<Component> (*create)()) {
  auto it = kinds_.find(t);
  if (it != kinds_.end()) return finish(it->second);
  // For a type without a registered kind. The new one is found by type only: it is not entered in
  // kindNames_ or kindOrder_, so kind() and kinds() do not return it.
  auto info = std::make_unique<ComponentKind>();
  info->name = std::move(name);
  info->type = t;
  info->callbacks = callbacks;
  info->create = create;
  // Taken before the move below leaves `info` empty.
  ComponentKind* raw = info.get();
  // The null description tells finish that nothing is left to fill in.
  kinds_[t] = Entry<ComponentKind>{std::move(info), nullptr};
  return raw;
}

const ComponentKind* Registry::kind(std::string_view name) {
  auto it = kindNames_.find(std::string(name));
  // The name leads to a type and the type to the entry, so lookups by name and by type end at the
  // same object.
  return it == kindNames_.end() ? nullptr : finish(kinds_.at(it->second));
}

const ComponentKind* Registry::kindOf(std::type_index t) {
  auto it = kinds_.find(t);
  return it == kinds_.end() ? nullptr : finish(it->second);
}

const RecordInfo* Registry::record(std::string_view name) {
  auto it = recordNames_.find(std::string(name));
  return it == recordNames_.end() ? nullptr : finish(records_.at(it->second));
}

const RecordInfo* Registry::recordOf(std::type_index t) {
  auto it = records_.find(t);
  return it == records_.end() ? nullptr : finish(it->second);
}

const EnumInfo* Registry::enumInfo(std::string_view name) {
  auto it = enumNames_.find(std::string(name));
  // Enums get their values at registration, so unlike kinds and records they need no finish step.
  return it == enumNames_.end() ? nullptr : enums_.at(it->second).get();
}

const EnumInfo* Registry::enumOf(std::type_index t) {
  auto it = enums_.find(t);
  return it == enums_.end() ? nullptr : it->second.get();
}

std::vector<const ComponentKind*> Registry::kinds() {
  std::vector<const ComponentKind*> out;
  // Listing the kinds describes each one not looked up before, so the first call does more work
  // than later ones.
  for (auto t : kindOrder_) out.push_back(finish(kinds_.at(t)));
  // Sorted by name, because registration order can depend on the order in which static objects are
  // built.
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
  return out;
}

// ---- arguments ------------------------------------------------------------------------------

const char* argTypeName(ArgType t) {
  // Indexed by the enumerator's value, so the texts must stay in the order of ArgType.
  static const char* names[] = {"no", "an int", "a float", "a string", "a bool", "an object"};
  return names[static_cast<int>(t)];
}

void detail::throwArg(ArgType wanted, const Arg& got) {
  // Translates the variant's index into an ArgType, so the entries must follow the order of Arg's
  // alternatives. An int wanted and a string given reads "expects an int argument, got a string
  // argument".
  static const ArgType kinds[] = {ArgType::None, ArgType::Int, ArgType::Float, ArgType::String, ArgType::Bool, ArgType::Object};
  throw std::invalid_argument(std::string("expects ") + argTypeName(wanted) + " argument, got " +
                              argTypeName(kinds[got.index()]) + " argument");
}

Arg argFromJson(const Json& j, const std::function<GameObject*(std::string_view)>& findObject) {
  if (j.is_null()) return {};
  if (j.is_boolean()) return j.get<bool>();
  // Tested before is_number, which is true for integers as well: 2 becomes an int argument and 2.0
  // a float.
  if (j.is_number_integer()) {
    const auto x = jsonInteger(j).value_or(INT64_MAX);
    // An integer beyond int64 has become INT64_MAX on the line above, so this test catches it too
    // instead of letting it wrap.
    if (x < INT32_MIN || x > INT32_MAX) throw FieldError("integer argument out of range: " + j.dump());
    return int(x);
  }
  if (j.is_number()) {
    if (!(std::fabs(j.get<double>()) <= double(FLT_MAX))) throw FieldError("number argument out of range: " + j.dump());
    return j.get<float>();
  }
  if (j.is_string()) return j.get<std::string>();
  // The object must hold the one key "object" and nothing else, which keeps a misspelt or extra
  // key from passing unnoticed.
  if (j.is_object() && j.size() == 1 && j.contains("object") && j["object"].is_string()) {
    // Without a findObject callback the lookup counts as failed, so an object argument then
    // throws.
    GameObject* go = findObject ? findObject(j["object"].get<std::string>()) : nullptr;
    if (!go) throw FieldError("dangling reference: no object \"" + j["object"].get<std::string>() + "\"");
    return Ref<GameObject>(go);
  }
  throw FieldError("an argument is null, a number, a string, a bool or {\"object\": path}");
}

// ---- basic value types ----------------------------------------------------------------------

namespace detail {

void throwType(const char* expected, const Json& got) {
  // Only single values are quoted; for an array or object the type name has to do, since its text
  // could be very long.
  throw FieldError(std::string("expected ") + expected + ", got " + got.type_name() +
                   (got.is_primitive() ? " " + got.dump() : std::string()));
}

Json writeFloat(float f) {
  // JSON has no number for NaN or infinity, so these go out as strings.
  if (std::isnan(f)) return "nan";
  if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
  // Widening 0.1f straight to double would print 0.10000000149011612. Parsing the float's short
  // text gives the double nearest to that text, which prints as 0.1.
  return std::strtod(shortestText(f).c_str(), nullptr);
}

std::string objectPath(const GameObject* go) { return go ? go->path() : std::string(); }

// Null and an empty path both mean "no object" and return nullptr. A path that finds nothing
// throws, so callers may take nullptr as what the data asked for.
GameObject* findRefObject(const Json& j, ReadContext& ctx) {
  if (j.is_null()) return nullptr;
  if (!j.is_string()) throwType("object path or null", j);
  const std::string& path = j.get_ref<const std::string&>();
  if (path.empty()) return nullptr;
  GameObject* go = ctx.findObject ? ctx.findObject(path) : nullptr;
  if (!go) throw FieldError("dangling reference: no object \"" + path + "\"");
  return go;
}

// A component reference is stored as its object's path alone, so among several components that
// pass the test the first in the object's list is taken. `go` must not be null.
Component* firstComponentWhere(GameObject* go, bool (*test)(Component*)) {
  for (const auto& c : go->components()) {
    if (test(c.get())) return c.get();
  }
  return nullptr;
}

void readRecordFields(const RecordInfo& r, void* rec, const Json& j, ReadContext& ctx) {
  if (!j.is_object()) throwType(("object (" + r.name + ")").c_str(), j);
  // Goes through the keys in the data, not the fields of the record: a field the data leaves out
  // keeps its present value. Fields read before an error stay changed.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const FieldInfo* f = r.field(it.key());
    if (!f) {
      FieldError e("unknown field of " + r.name);
      e.where = "." + it.key();
      throw e;
    }
    try {
      f->type->read(f->address(rec), it.value(), ctx);
    } catch (FieldError& e) {
      // The path grows from the inside out. A bad third element of the field "points" is first
      // marked "[2]" by readList and becomes ".points[2]" here.
      e.where = "." + it.key() + e.where;
      throw;
    }
  }
}

Json writeRecordFields(const RecordInfo& r, const void* rec) {
  Json j = Json::object();
  // The cast is there because address() takes a non-const pointer; write only gets a const one.
  for (const FieldInfo& f : r.fields) j[f.name] = f.type->write(f.address(const_cast<void*>(rec)));
  return j;
}

void copyRecordFields(const RecordInfo& r, void* dst, const void* src, const CopyContext& ctx) {
  // Each field is copied by its own type, so references inside the record go through the context.
  // Members not listed as fields are left alone.
  for (const FieldInfo& f : r.fields) f.type->copy(f.address(dst), f.address(const_cast<void*>(src)), ctx);
}

void readList(const TypeInfo& t, void* v, const Json& j, ReadContext& ctx) {
  if (!j.is_array()) throwType("array", j);
  // Sized before the first element is read, because growing a list can move its elements and
  // listAt hands out their addresses. An empty array empties the list.
  t.listResize(v, j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    try {
      t.element->read(t.listAt(v, i), j[i], ctx);
    } catch (FieldError& e) {
      e.where = "[" + std::to_string(i) + "]" + e.where;
      throw;
    }
  }
}

Json writeList(const TypeInfo& t, const void* v) {
  Json a = Json::array();
  const std::size_t n = t.listSize(v);
  for (std::size_t i = 0; i < n; ++i) a.push_back(t.element->write(t.listAt(const_cast<void*>(v), i)));
  return a;
}

void readEnum(const TypeInfo& t, void* v, const Json& j) {
  const EnumInfo* e = t.enumInfo();
  int out = 0;
  if (j.is_number_integer()) {
    // Unsigned values are compared as uint64: read as int64, 18446744073709551615 would turn into
    // -1 and pass the range test.
    const bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= uint64_t(INT32_MAX)
                                             : j.get<int64_t>() >= INT32_MIN && j.get<int64_t>() <= INT32_MAX;
    if (!fits) throw FieldError("enum value " + j.dump() + " is out of range");
    // The number need not belong to a listed name; writeEnum writes such a value back as a number.
    out = j.get<int>();
  } else if (j.is_string() && e && e->valueOf(j.get_ref<const std::string&>(), out)) {
  } else if (j.is_string()) {
    // Reached for an unknown name and also when the enum has no registered info; such an enum can
    // only be read from integers.
    throw FieldError("unknown " + std::string(e ? e->name : "enum") + " value \"" + j.get<std::string>() + "\"");
  } else {
    throwType("enum name or integer", j);
  }
  t.enumSet(v, out);
}

Json writeEnum(const TypeInfo& t, const void* v) {
  const int i = t.enumGet(v);
  const EnumInfo* e = t.enumInfo();
  const char* n = e ? e->nameOf(i) : nullptr;
  return n ? Json(n) : Json(i);
}

void readComponentRef(const TypeInfo& t, void* v, const Json& j, ReadContext& ctx) {
  GameObject* go = findRefObject(j, ctx);
  if (!go) {
    t.refSet(v, nullptr);
    return;
  }
  // The object exists at this point, but it may lack a component of the wanted type, which is
  // reported as a dangling reference too.
  Component* c = firstComponentWhere(go, t.refAccepts);
  if (!c) throw FieldError("dangling reference: object \"" + objectPath(go) + "\" has no matching component");
  t.refSet(v, c);
}

Json writeComponentRef(const TypeInfo& t, const void* v) {
  Component* c = t.refGet(v);
  return c ? Json(objectPath(c->gameObject())) : Json(nullptr);
}

void readAsset(const TypeInfo& t, void* v, const Json& j) {
  std::string error;
  if (j.is_null()) {
    // Null is passed on as an empty name, and the result is not examined, so null raises no error
    // here.
    t.assetLoad(v, std::string(), error);
    return;
  }
  if (!j.is_string()) throwType(("name of a " + std::string(t.assetKindName())).c_str(), j);
  if (!t.assetLoad(v, j.get_ref<const std::string&>(), error)) throw FieldError("dangling reference: " + error);
}

Json writeAsset(const TypeInfo& t, const void* v) {
  const std::string& n = t.assetName(v);
  // The counterpart of readAsset, where null stands for the empty name.
  return n.empty() ? Json(nullptr) : Json(n);
}

float number(const Json& j) {
  if (!j.is_number()) throwType("number", j);
  const double d = j.get<double>();
  // Written as a negated <= so that NaN fails as well. 1e39 is a valid double but above FLT_MAX,
  // about 3.4e38, and converting it to float would be undefined.
  if (!(std::fabs(d) <= double(FLT_MAX))) throw FieldError("number out of range: " + j.dump());
  return float(d);
}

// An array must give exactly N numbers. An object sets just the components it names and leaves the
// others as they were: {"y": 2} read into (1, 1, 1) gives (1, 2, 1).
template <int N, class V>
void readVector(V& out, const Json& j) {
  static const char* names[] = {"x", "y", "z", "w"};
  if (j.is_array()) {
    if (j.size() != N) throw FieldError("expected an array of " + std::to_string(N) + " numbers, got " + std::to_string(j.size()));
    for (int i = 0; i < N; ++i) out[i] = number(j[i]);
    return;
  }
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      // The search stops at names + N, so "z" is unknown to a vec2; finding nothing gives i == N.
      int i = int(std::find(names, names + N, it.key()) - names);
      if (i == N) throw FieldError("unknown component \"" + it.key() + "\" of a vector");
      out[i] = number(it.value());
    }
    return;
  }
  throwType(("array of " + std::to_string(N) + " numbers").c_str(), j);
}

template <int N, class V>
Json writeVector(const V& v) {
  Json a = Json::array();
  for (int i = 0; i < N; ++i) a.push_back(writeFloat(v[i]));
  return a;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace detail

using detail::throwType;

void TypeInfo::read(void* value, const Json& j, ReadContext& ctx) const {
  // A type's own function goes before the switch. This matters for Arg, whose kind is Record
  // although it has no record info for the Record case to use.
  if (readFn) return readFn(value, j, ctx);
  switch (kind) {
    case TypeKind::List: return detail::readList(*this, value, j, ctx);
    case TypeKind::Enum: return detail::readEnum(*this, value, j);
    case TypeKind::ComponentRef: return detail::readComponentRef(*this, value, j, ctx);
    case TypeKind::Record:
      // With sharedMake set, `value` is a holder and not the record itself. Null resets the
      // holder; otherwise `element`, the type of the record inside, reads into the address
      // sharedMake returns.
      if (sharedMake) {
        if (j.is_null()) return sharedReset(value);
        return element->read(sharedMake(value), j, ctx);
      }
      return detail::readRecordFields(recordInfo(), value, j, ctx);
    case TypeKind::Asset: return detail::readAsset(*this, value, j);
    default: throw FieldError("type " + name + " cannot be read");
  }
}

Json TypeInfo::write(const void* value) const {
  if (writeFn) return writeFn(value);
  switch (kind) {
    case TypeKind::List: return detail::writeList(*this, value);
    case TypeKind::Enum: return detail::writeEnum(*this, value);
    case TypeKind::ComponentRef: return detail::writeComponentRef(*this, value);
    case TypeKind::Record:
      // The same holder on the way out: an empty one writes null, which read turns back into a
      // reset.
      if (sharedGet) {
        const void* rec = sharedGet(value);
        return rec ? element->write(rec) : Json(nullptr);
      }
      return detail::writeRecordFields(recordInfo(), value);
    case TypeKind::Asset: return detail::writeAsset(*this, value);
    // A kind with no writer gives null, while reading such a kind throws.
    default: return nullptr;
  }
}

// Plain assignment that ignores the context. It suits values without object references; the
// reference types and Arg have copy functions that call remap.
#define TIDEMAW_COPY(T) [](void* d, const void* s, const CopyContext&) { *static_cast<T*>(d) = *static_cast<const T*>(s); }

// As with the other types here, the TypeInfo is built on the first call and lasts for the rest of
// the program, so its address can be kept.
const TypeInfo* TypeOf<int>::get() {
  static const TypeInfo t{TypeKind::Int, "int", nullptr,
                          [](void* v, const Json& j, ReadContext&) {
                            // A float with no fraction is accepted too: 3.0 reads as 3, while 3.5
                            // is refused. Its size is checked before the cast, because converting
                            // a double outside int's range is undefined.
                            if (j.is_number_integer()) {
                              const auto x = jsonInteger(j).value_or(INT64_MAX);
                              if (x < INT32_MIN || x > INT32_MAX) throw FieldError("integer out of range: " + j.dump());
                              *static_cast<int*>(v) = int(x);
                            } else if (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>() &&
                                       std::abs(j.get<double>()) < 2147483648.0) {
                              *static_cast<int*>(v) = int(j.get<double>());
                            } else {
                              throwType("integer", j);
                            }
                          },
                          [](const void* v) -> Json { return *static_cast<const int*>(v); }, TIDEMAW_COPY(int)};
  return &t;
}

const TypeInfo* TypeOf<float>::get() {
  static const TypeInfo t{TypeKind::Float, "float", nullptr,
                          [](void* v, const Json& j, ReadContext&) { *static_cast<float*>(v) = detail::number(j); },
                          [](const void* v) { return detail::writeFloat(*static_cast<const float*>(v)); }, TIDEMAW_COPY(float)};
  return &t;
}

const TypeInfo* TypeOf<bool>::get() {
  static const TypeInfo t{TypeKind::Bool, "bool", nullptr,
                          [](void* v, const Json& j, ReadContext&) {
                            // Numbers are not converted, so 0 and 1 are refused.
                            if (!j.is_boolean()) throwType("true or false", j);
                            *static_cast<bool*>(v) = j.get<bool>();
                          },
                          [](const void* v) -> Json { return *static_cast<const bool*>(v); }, TIDEMAW_COPY(bool)};
  return &t;
}

const TypeInfo* TypeOf<std::string>::get() {
  static const TypeInfo t{TypeKind::String, "string", nullptr,
                          [](void* v, const Json& j, ReadContext&) {
                            if (!j.is_string()) throwType("string", j);
                            *static_cast<std::string*>(v) = j.get<std::string>();
                          },
                          [](const void* v) -> Json { return *static_cast<const std::string*>(v); }, TIDEMAW_COPY(std::string)};
  return &t;
}

// Expands once per vector type: for vec3 and 3 the kind is TypeKind::Vec3 and the type name
// "vec3".
#define TIDEMAW_VECTOR_TYPE(T, N)                                                                              \
  const TypeInfo* TypeOf<T>::get() {                                                                          \
    static const TypeInfo t{TypeKind::Vec##N, #T, nullptr,                                                    \
                            [](void* v, const Json& j, ReadContext&) { detail::readVector<N>(*static_cast<T*>(v), j); }, \
                            [](const void* v) { return detail::writeVector<N>(*static_cast<const T*>(v)); }, TIDEMAW_COPY(T)}; \
    return &t;                                                                                                \
  }
TIDEMAW_VECTOR_TYPE(vec2, 2)
TIDEMAW_VECTOR_TYPE(vec3, 3)
TIDEMAW_VECTOR_TYPE(vec4, 4)
#undef TIDEMAW_VECTOR_TYPE

// Quaternions are written [x, y, z, w]; data may also give Euler degrees [x, y, z].
const TypeInfo* TypeOf<quat>::get() {
  static const TypeInfo t{TypeKind::Quat, "quat", nullptr,
                          [](void* v, const Json& j, ReadContext&) {
                            auto& q = *static_cast<quat*>(v);
                            // The length decides the meaning: three numbers are angles, and an
                            // array of another length goes to the four-number reader, which
                            // refuses it unless it has exactly four.
                            if (j.is_array() && j.size() == 3) {
                              vec3 e;
                              detail::readVector<3>(e, j);
                              q = Transform::fromEuler(e);
                            } else {
                              vec4 x;
                              detail::readVector<4>(x, j);
                              // glm's constructor takes w first while the data has it last: [0, 0,
                              // 0, 1] becomes quat(1, 0, 0, 0), no rotation. Normalising makes up
                              // for rounded or hand-typed numbers.
                              q = glm::normalize(quat(x.w, x.x, x.y, x.z));
                            }
                          },
                          [](const void* v) -> Json {
                            const quat& q = *static_cast<const quat*>(v);
                            return Json::array({detail::writeFloat(q.x), detail::writeFloat(q.y), detail::writeFloat(q.z),
                                                detail::writeFloat(q.w)});
                          },
                          TIDEMAW_COPY(quat)};
  return &t;
}

// Colours: "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] in 0..1.
const TypeInfo* TypeOf<Color>::get() {
  static const TypeInfo t{TypeKind::Color, "color", nullptr,
                          [](void* v, const Json& j, ReadContext&) {
                            Color& c = *static_cast<Color*>(v);
                            if (j.is_string()) {
                              const std::string& s = j.get_ref<const std::string&>();
                              // With the length fixed at 7 or 9, the digits after # come in whole
                              // pairs, so s[i + 1] below stays inside the string.
                              if ((s.size() != 7 && s.size() != 9) || s[0] != '#') throw FieldError("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"");
                              // Alpha starts at 1 and keeps it in the six-digit form.
                              float ch[4] = {1, 1, 1, 1};
                              // i steps over the digit pairs and k over the channels: "#FF8000"
                              // gives 255, 128 and 0, so 1, about 0.502 and 0. The colour is
                              // assigned after the loop, so a bad digit leaves it unchanged.
                              for (std::size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
                                int hi = detail::hexDigit(s[i]), lo = detail::hexDigit(s[i + 1]);
                                if (hi < 0 || lo < 0) throw FieldError("bad hex digit in colour \"" + s + "\"");
                                ch[k] = float(hi * 16 + lo) / 255.f;
                              }
                              c = {ch[0], ch[1], ch[2], ch[3]};
                              return;
                            }
                            if (!j.is_array() || (j.size() != 3 && j.size() != 4)) throwType("colour \"#RRGGBB\" or [r, g, b, a]", j);
                            // Numbers are taken as given, without clamping to 0..1. A missing
                            // fourth one means opaque.
                            c = {detail::number(j[0]), detail::number(j[1]), detail::number(j[2]), j.size() == 4 ? detail::number(j[3]) : 1.f};
                          },
                          [](const void* v) -> Json {
                            const Color& c = *static_cast<const Color*>(v);
                            // Written as numbers, since two hex digits per channel hold just 256
                            // steps and nothing above 1.
                            return Json::array({detail::writeFloat(c.r), detail::writeFloat(c.g), detail::writeFloat(c.b), detail::writeFloat(c.a)});
                          },
                          TIDEMAW_COPY(Color)};
  return &t;
}

const TypeInfo* TypeOf<Ref<Transform>>::get() {
  static const TypeInfo t{TypeKind::ObjectRef, "object", nullptr,
                          [](void* v, const Json& j, ReadContext& ctx) {
                            GameObject* go = detail::findRefObject(j, ctx);
                            *static_cast<Ref<Transform>*>(v) = go ? &go->transform() : nullptr;
                          },
                          [](const void* v) -> Json {
                            // get() gives null once the owning object is gone, so a dead reference
                            // is written as null.
                            Transform* t = static_cast<const Ref<Transform>*>(v)->get();
                            return t ? Json(t->gameObject()->path()) : Json(nullptr);
                          },
                          [](void* d, const void* s, const CopyContext& ctx) {
                            Transform* t = static_cast<const Ref<Transform>*>(s)->get();
                            // The context maps objects, not transforms, so the reference goes
                            // through its owner and back. An empty reference calls remap with
                            // null.
                            GameObject* go = ctx.remap(t ? t->gameObject() : nullptr);
                            *static_cast<Ref<Transform>*>(d) = go ? &go->transform() : nullptr;
                          }};
  return &t;
}

const TypeInfo* TypeOf<Ref<GameObject>>::get() {
  static const TypeInfo t{TypeKind::ObjectRef, "object", nullptr,
                          [](void* v, const Json& j, ReadContext& ctx) {
                            *static_cast<Ref<GameObject>*>(v) = detail::findRefObject(j, ctx);
                          },
                          [](const void* v) -> Json {
                            GameObject* g = static_cast<const Ref<GameObject>*>(v)->get();
                            return g ? Json(g->path()) : Json(nullptr);
                          },
                          [](void* d, const void* s, const CopyContext& ctx) {
                            *static_cast<Ref<GameObject>*>(d) = ctx.remap(static_cast<const Ref<GameObject>*>(s)->get());
                          }};
  return &t;
}

}  // namespace eng

namespace eng {

const TypeInfo* TypeOf<Arg>::get() {
  static const TypeInfo t{TypeKind::Record, "argument", nullptr,
                          [](void* v, const Json& j, ReadContext& ctx) { *static_cast<Arg*>(v) = argFromJson(j, ctx.findObject); },
                          [](const void* v) -> Json {
                            const Arg& a = *static_cast<const Arg*>(v);
                            if (auto p = std::get_if<int>(&a)) return *p;
                            // The float goes out as a floating-point JSON number: 2.0f prints as
                            // 2.0 and is read back as a float argument, not an int.
                            if (auto p = std::get_if<float>(&a)) return detail::writeFloat(*p);
                            if (auto p = std::get_if<std::string>(&a)) return *p;
                            if (auto p = std::get_if<bool>(&a)) return *p;
                            if (auto p = std::get_if<Ref<GameObject>>(&a)) {
                              // Wrapped in an object so that a path cannot be mistaken for a
                              // string argument. A reference whose object is gone writes null and
                              // reads back as no argument.
                              return p->get() ? Json{{"object", p->get()->path()}} : Json(nullptr);
                            }
                            return nullptr;
                          },
                          [](void* d, const void* s, const CopyContext& ctx) {
                            const Arg& src = *static_cast<const Arg*>(s);
                            Arg& dst = *static_cast<Arg*>(d);
                            // Only the object alternative depends on the context; the others are
                            // copied as they are, along with which alternative is held.
                            if (auto p = std::get_if<Ref<GameObject>>(&src)) {
                              dst = Ref<GameObject>(ctx.remap(p->get()));
                            } else {
                              dst = src;
                            }
                          }};
  return &t;
}

}  // namespace eng
