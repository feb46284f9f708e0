/*
 * Turns parsed JSON into checked values and throws at the first one that does not fit, with the
 * path to it. The getters look a key up through member(), lengthen `at` by that key while they
 * check the value, and shorten it again on return. `at` is shared with the calling code, so a
 * caller that descends into an array or object has to keep its own Step alive while it reads
 * there.
 */
#pragma once
// Reading controller files: the JSON pointer of the value being read is kept at hand, so every
// complaint names its place. Shared by the controller's and the clips' readers.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationClip.h"
#include "engine/core/JsonText.h"
#include "engine/core/Reflection.h"

namespace eng::detail {

// Not derived from std::exception, so it has to be caught by this type.
struct ControllerReadError {
  std::string where, what;
};

class ControllerReader {
 public:
  std::string at;

  // Lengthens the path for one scope: from "/layers/0" the key "states" gives "/layers/0/states",
  // and the destructor cuts back to the 9 characters kept. Steps must end in the reverse order of
  // their start, which local variables ensure.
  struct Step {
    ControllerReader& r;
    std::size_t keep;
    Step(ControllerReader& r, std::string_view key) : r(r), keep(r.at.size()) { appendPointer(r.at, key); }
    Step(ControllerReader& r, std::size_t index) : r(r), keep(r.at.size()) { appendPointer(r.at, index); }
    ~Step() { r.at.resize(keep); }
  };

  // The path is copied into the error before unwinding runs the Step destructors that shorten it.
  [[noreturn]] void fail(const std::string& what) { throw ControllerReadError{at, what}; }

  void object(const Json& j, std::initializer_list<std::string_view> allowed, const char* what) {
    if (!j.is_object()) fail(std::string("expected an object (") + what + "), got " + j.type_name());
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end()) {
        Step s(*this, it.key());
        fail(std::string("unknown key of ") + what);
      }
    }
  }
  // An explicit null counts as absent, so it gets the fallback or the "missing" error. A value
  // that is no object has no members here either; call object() first to have that reported.
  const Json* member(const Json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() || it->is_null() ? nullptr : &*it;
  }
  // The result refers into `j` or to a shared empty array, so it must not outlive `j`. A missing
  // key is reported at the parent's path, as there is no value to point at.
  const Json& array(const Json& j, const char* key, bool required = false) {
    static const Json empty = Json::array();
    const Json* v = member(j, key);
    if (!v) {
      if (required) fail(std::string("missing \"") + key + "\"");
      return empty;
    }
    Step s(*this, key);
    if (!v->is_array()) fail(std::string("expected an array, got ") + v->type_name());
    return *v;
  }
  std::string string(const Json& j, const char* key, bool required, std::string fallback = {}) {
    const Json* v = member(j, key);
    if (!v) {
      if (required) fail(std::string("missing \"") + key + "\"");
      return fallback;
    }
    Step s(*this, key);
    if (!v->is_string()) fail(std::string("expected a string, got ") + v->type_name());
    return v->get<std::string>();
  }
  // The fallback is returned unchecked, even when it lies below `min`.
  float number(const Json& j, const char* key, float fallback, float min = -INFINITY) {
    const Json* v = member(j, key);
    if (!v) return fallback;
    Step s(*this, key);
    return number(*v, min);
  }
  float number(const Json& v, float min = -INFINITY) {
    if (!v.is_number()) fail(std::string("expected a number, got ") + v.type_name());
    const float f = v.get<float>();
    // Tested after narrowing to float: 1e39 is a fine double but too large for a float.
    if (!std::isfinite(f)) fail("expected a finite number");
    if (f < min) fail("expected a number of at least " + std::to_string(min));
    return f;
  }
  bool flag(const Json& j, const char* key, bool fallback) {
    const Json* v = member(j, key);
    if (!v) return fallback;
    Step s(*this, key);
    if (!v->is_boolean()) fail(std::string("expected true or false, got ") + v->type_name());
    return v->get<bool>();
  }
  // A value read by the engine's own field types (colours, vectors, ints...).
  template <class T>
  T value(const Json& v) {
    T out{};
    ReadContext ctx;
    try {
      TypeOf<T>::get()->read(&out, v, ctx);
    } catch (const FieldError& e) {
      // The place inside the value goes into the message, because `at` ends at the value itself.
      fail(e.where.empty() ? e.what() : e.where + ": " + e.what());
    }
    return out;
  }
};

AnimationClip readClip(ControllerReader& r, const std::string& name, const Json& j);

}  // namespace eng::detail
