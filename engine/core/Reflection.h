#pragma once
// One registry of component kinds, records and enums: their fields (in declaration order,
// with defaults), methods callable by name and routines by name. Scene loading, prefabs,
// copies, delayed calls, click lists, animation events and the state dump all read it.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace eng {

using Json = nlohmann::json;

class Component;
class GameObject;
class Routine;

// An argument of a method called by name: none, int, float, string, bool or an object.
using Arg = std::variant<std::monostate, int, float, std::string, bool, Ref<GameObject>>;
enum class ArgType { None, Int, Float, String, Bool, Object };
const char* argTypeName(ArgType t);
// Scene data argument: null, number, string or bool. Objects come from the resolver.
Arg argFromJson(const Json& j, const std::function<GameObject*(std::string_view)>& findObject);

enum class TypeKind { Int, Float, Bool, String, Enum, Vec2, Vec3, Vec4, Quat, Color, List, Record, ObjectRef, ComponentRef, Asset };

// A bad value in data. `where` grows as the error leaves nested lists and records ("[2].count").
struct FieldError : std::runtime_error {
  explicit FieldError(const std::string& what) : std::runtime_error(what) {}
  std::string where;
};

struct ReadContext {
  // Finds an object of the file being read by its path; null when there is none.
  std::function<GameObject*(std::string_view path)> findObject;
};

struct CopyContext {
  // Source object or component -> its copy; references to anything else are kept.
  std::unordered_map<const Object*, Object*> map;
  template <class T>
  T* remap(T* p) const {
    if (!p) return nullptr;
    auto it = map.find(p);
    return it == map.end() ? p : static_cast<T*>(it->second);
  }
};

struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, int>> values;
  const char* nameOf(int v) const;
  bool valueOf(std::string_view n, int& out) const;
};

// How one field type reads, writes and copies itself. Basic types set readFn/writeFn; the
// templates below (lists, enums, component references, records, assets) set only the
// type-erased accessors, and shared code in Reflection.cpp does their JSON work, so a header
// that describes fields never needs the whole JSON library.
struct RecordInfo;

struct TypeInfo {
  TypeKind kind;
  std::string name;
  const TypeInfo* element = nullptr;  // lists
  void (*readFn)(void* value, const Json& j, ReadContext& ctx) = nullptr;  // throws FieldError
  Json (*writeFn)(const void* value) = nullptr;
  void (*copyFn)(void* dst, const void* src, const CopyContext& ctx) = nullptr;

  // Lists: element count, clear-then-resize, element address.
  std::size_t (*listSize)(const void* list) = nullptr;
  void (*listResize)(void* list, std::size_t n) = nullptr;
  void* (*listAt)(void* list, std::size_t i) = nullptr;
  // Enums: the registered names, the value as an int.
  const EnumInfo* (*enumInfo)() = nullptr;
  int (*enumGet)(const void* value) = nullptr;
  void (*enumSet)(void* value, int v) = nullptr;
  // Component references: the kind test and the held component.
  bool (*refAccepts)(Component* c) = nullptr;
  Component* (*refGet)(const void* ref) = nullptr;
  void (*refSet)(void* ref, Component* c) = nullptr;
  // Records; a record held by shared pointer has `element` for the record and these instead.
  const RecordInfo& (*recordInfo)() = nullptr;
  void* (*sharedGet)(const void* ptr) = nullptr;
  void* (*sharedMake)(void* ptr) = nullptr;  // a fresh instance, returned
  void (*sharedReset)(void* ptr) = nullptr;
  // Assets: the held name, loading by name (false with `error` filled), the asset kind's name.
  const std::string& (*assetName)(const void* asset) = nullptr;
  bool (*assetLoad)(void* asset, const std::string& name, std::string& error) = nullptr;
  const char* (*assetKindName)() = nullptr;

  void read(void* value, const Json& j, ReadContext& ctx) const;  // throws FieldError
  Json write(const void* value) const;
  void copy(void* dst, const void* src, const CopyContext& ctx) const { copyFn(dst, src, ctx); }
};

struct FieldInfo {
  std::string name;
  const TypeInfo* type = nullptr;
  // Address of the field inside an owner (a Component* for kinds, the record itself for records).
  std::function<void*(void* owner)> address;
};

struct RecordInfo {
  std::string name;
  std::vector<FieldInfo> fields;
  const FieldInfo* field(std::string_view n) const;
};

struct MethodInfo {
  std::string name;
  ArgType param = ArgType::None;
  std::function<void(Component*, const Arg&)> invoke;  // throws std::invalid_argument on a bad arg
};

struct RoutineInfo {
  std::string name;
  ArgType param = ArgType::None;
  std::function<Routine(Component*, const Arg&)> start;
};

// Which engine callbacks a kind overrides; only those are scheduled.
enum Callback : uint32_t {
  CbUpdate = 1u << 0,
  CbFixedUpdate = 1u << 1,
  CbLateUpdate = 1u << 2,
  CbRateChanged = 1u << 3,  // a module steps it at its update rate
};

struct ComponentKind {
  std::string name;
  std::type_index type = typeid(void);
  std::unique_ptr<Component> (*create)() = nullptr;  // null for abstract kinds
  uint32_t callbacks = 0;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  std::vector<RoutineInfo> routines;
  std::vector<const ComponentKind*> bases;

  const FieldInfo* field(std::string_view n) const;
  const MethodInfo* method(std::string_view n) const;
  const RoutineInfo* routine(std::string_view n) const;
  bool isA(const ComponentKind* other) const;
  // Field values of a freshly made instance, in declaration order.
  Json defaults() const;
};

class Registry {
 public:
  static Registry& instance();

  const ComponentKind* kind(std::string_view name);
  const RecordInfo* record(std::string_view name);
  const EnumInfo* enumInfo(std::string_view name);
  const ComponentKind* kindOf(std::type_index t);
  const RecordInfo* recordOf(std::type_index t);
  const EnumInfo* enumOf(std::type_index t);
  std::vector<const ComponentKind*> kinds();

  // Registration happens from static objects; descriptions run lazily on first lookup so
  // the order of static initialisation across files does not matter.
  void addKind(std::string name, std::type_index t, std::function<void(ComponentKind&)> describe);
  void addRecord(std::string name, std::type_index t, std::function<void(RecordInfo&)> describe);
  void addEnum(std::string name, std::type_index t, std::vector<std::pair<std::string, int>> values);
  // A kind for an unregistered component type added from code: no fields, callbacks as given.
  const ComponentKind* anonymousKind(std::type_index t, std::string name, uint32_t callbacks,
                                     std::unique_ptr<Component> (*create)());

 private:
  template <class Info>
  struct Entry {
    std::unique_ptr<Info> info;
    std::function<void(Info&)> describe;
    bool building = false;
  };
  template <class Info>
  Info* finish(Entry<Info>& e);

  std::unordered_map<std::string, std::type_index> kindNames_, recordNames_, enumNames_;
  std::unordered_map<std::type_index, Entry<ComponentKind>> kinds_;
  std::unordered_map<std::type_index, Entry<RecordInfo>> records_;
  std::unordered_map<std::type_index, std::unique_ptr<EnumInfo>> enums_;
  std::vector<std::type_index> kindOrder_;
};

// ---- value types ---------------------------------------------------------------------------

template <class T, class = void>
struct TypeOf;  // primary: a registered record (see below)

#define TIDEMAW_BASIC_TYPE(T) \
  template <>                 \
  struct TypeOf<T> {          \
    static const TypeInfo* get(); \
  };
TIDEMAW_BASIC_TYPE(int)
TIDEMAW_BASIC_TYPE(float)
TIDEMAW_BASIC_TYPE(bool)
TIDEMAW_BASIC_TYPE(std::string)
TIDEMAW_BASIC_TYPE(vec2)
TIDEMAW_BASIC_TYPE(vec3)
TIDEMAW_BASIC_TYPE(vec4)
TIDEMAW_BASIC_TYPE(quat)
TIDEMAW_BASIC_TYPE(Color)
TIDEMAW_BASIC_TYPE(Ref<GameObject>)
TIDEMAW_BASIC_TYPE(Ref<Transform>)  // written as its object's path
TIDEMAW_BASIC_TYPE(Arg)  // null, number, string, bool or {"object": path}
#undef TIDEMAW_BASIC_TYPE

namespace detail {
[[noreturn]] void throwType(const char* expected, const Json& got);
Json writeFloat(float f);  // shortest text that reads back as the same float
std::string objectPath(const GameObject* go);
// Finds the component of a reference field on the object at `path`.
GameObject* findRefObject(const Json& j, ReadContext& ctx);
Component* firstComponentWhere(GameObject* go, bool (*test)(Component*));
void readRecordFields(const RecordInfo& r, void* rec, const Json& j, ReadContext& ctx);
Json writeRecordFields(const RecordInfo& r, const void* rec);
void copyRecordFields(const RecordInfo& r, void* dst, const void* src, const CopyContext& ctx);
}  // namespace detail

template <class E>
struct TypeOf<E, std::enable_if_t<std::is_enum_v<E>>> {
  static const TypeInfo* get() {
    static const TypeInfo t{
        .kind = TypeKind::Enum,
        .name = "enum",
        .copyFn = [](void* d, const void* s, const CopyContext&) { *static_cast<E*>(d) = *static_cast<const E*>(s); },
        .enumInfo = [] { return Registry::instance().enumOf(typeid(E)); },
        .enumGet = [](const void* v) { return static_cast<int>(*static_cast<const E*>(v)); },
        .enumSet = [](void* v, int x) { *static_cast<E*>(v) = static_cast<E>(x); },
    };
    return &t;
  }
};

template <class T>
struct TypeOf<std::vector<T>> {
  static const TypeInfo* get() {
    static const TypeInfo t{
        .kind = TypeKind::List,
        .name = "list",
        .element = TypeOf<T>::get(),
        .copyFn =
            [](void* d, const void* s, const CopyContext& ctx) {
              auto& dst = *static_cast<std::vector<T>*>(d);
              const auto& src = *static_cast<const std::vector<T>*>(s);
              dst.clear();
              dst.resize(src.size());
              for (std::size_t i = 0; i < src.size(); ++i) TypeOf<T>::get()->copy(&dst[i], &src[i], ctx);
            },
        .listSize = [](const void* v) { return static_cast<const std::vector<T>*>(v)->size(); },
        .listResize =
            [](void* v, std::size_t n) {
              auto& out = *static_cast<std::vector<T>*>(v);
              out.clear();
              out.resize(n);
            },
        .listAt = [](void* v, std::size_t i) -> void* { return &(*static_cast<std::vector<T>*>(v))[i]; },
    };
    return &t;
  }
};

// A record held by shared pointer, so that several owners can see one instance (a list entry
// that a copy of its list keeps sharing). Written and read as the record itself, null when
// empty; a copy of the object that holds it gets its own instance.
template <class T>
struct TypeOf<std::shared_ptr<T>> {
  static const TypeInfo* get() {
    static const TypeInfo t{
        .kind = TypeKind::Record,
        .name = "record",
        .element = TypeOf<T>::get(),
        .copyFn =
            [](void* d, const void* s, const CopyContext& ctx) {
              auto& dst = *static_cast<std::shared_ptr<T>*>(d);
              const auto& src = *static_cast<const std::shared_ptr<T>*>(s);
              if (!src) {
                dst = nullptr;
                return;
              }
              dst = std::make_shared<T>();
              TypeOf<T>::get()->copy(dst.get(), src.get(), ctx);
            },
        .sharedGet = [](const void* v) -> void* { return static_cast<const std::shared_ptr<T>*>(v)->get(); },
        .sharedMake =
            [](void* v) -> void* {
              auto& p = *static_cast<std::shared_ptr<T>*>(v);
              p = std::make_shared<T>();
              return p.get();
            },
        .sharedReset = [](void* v) { static_cast<std::shared_ptr<T>*>(v)->reset(); },
    };
    return &t;
  }
};

// A reference to a component of kind C (or derived from it) on another object.
template <class C>
struct TypeOf<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static const TypeInfo* get() {
    static const TypeInfo t{
        .kind = TypeKind::ComponentRef,
        .name = "component",
        .copyFn =
            [](void* d, const void* s, const CopyContext& ctx) {
              *static_cast<Ref<C>*>(d) = ctx.remap(static_cast<const Ref<C>*>(s)->get());
            },
        .refAccepts = [](Component* x) { return dynamic_cast<C*>(x) != nullptr; },
        .refGet = [](const void* v) -> Component* { return static_cast<const Ref<C>*>(v)->get(); },
        .refSet = [](void* v, Component* c) { *static_cast<Ref<C>*>(v) = dynamic_cast<C*>(c); },
    };
    return &t;
  }
};

// A plain record type registered with TIDEMAW_RECORD.
template <class T, class>
struct TypeOf {
  static_assert(std::is_class_v<T>, "field type is not reflectable");
  static const RecordInfo& info() {
    const RecordInfo* r = Registry::instance().recordOf(typeid(T));
    if (!r) throw FieldError(std::string("record type not registered: ") + typeid(T).name());
    return *r;
  }
  static const TypeInfo* get() {
    static const TypeInfo t{
        .kind = TypeKind::Record,
        .name = "record",
        .copyFn = [](void* d, const void* s, const CopyContext& ctx) { detail::copyRecordFields(info(), d, s, ctx); },
        .recordInfo = &info,
    };
    return &t;
  }
};

// ---- arguments -----------------------------------------------------------------------------

namespace detail {
template <class A>
ArgType argTypeOf() {
  using D = std::decay_t<A>;
  if constexpr (std::is_same_v<D, int>) return ArgType::Int;
  else if constexpr (std::is_same_v<D, float>) return ArgType::Float;
  else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) return ArgType::String;
  else if constexpr (std::is_same_v<D, bool>) return ArgType::Bool;
  else if constexpr (std::is_same_v<D, GameObject*> || std::is_same_v<D, Ref<GameObject>>) return ArgType::Object;
  else static_assert(sizeof(D) == 0, "methods by name take int, float, string, bool or an object");
}

[[noreturn]] void throwArg(ArgType wanted, const Arg& got);

template <class A>
std::decay_t<A> argAs(const Arg& a) {
  using D = std::decay_t<A>;
  if constexpr (std::is_same_v<D, int>) {
    if (auto p = std::get_if<int>(&a)) return *p;
    if (auto p = std::get_if<float>(&a)) return static_cast<int>(*p);
    throwArg(ArgType::Int, a);
  } else if constexpr (std::is_same_v<D, float>) {
    if (auto p = std::get_if<float>(&a)) return *p;
    if (auto p = std::get_if<int>(&a)) return static_cast<float>(*p);
    throwArg(ArgType::Float, a);
  } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
    if (auto p = std::get_if<std::string>(&a)) return D(*p);
    throwArg(ArgType::String, a);
  } else if constexpr (std::is_same_v<D, bool>) {
    if (auto p = std::get_if<bool>(&a)) return *p;
    throwArg(ArgType::Bool, a);
  } else if constexpr (std::is_same_v<D, GameObject*>) {
    if (auto p = std::get_if<Ref<GameObject>>(&a)) return p->get();
    if (std::holds_alternative<std::monostate>(a)) return static_cast<GameObject*>(nullptr);
    throwArg(ArgType::Object, a);
  } else {
    if (auto p = std::get_if<Ref<GameObject>>(&a)) return *p;
    if (std::holds_alternative<std::monostate>(a)) return Ref<GameObject>();
    throwArg(ArgType::Object, a);
  }
}
}  // namespace detail

}  // namespace eng
