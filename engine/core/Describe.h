/*
 * Fills the registry's descriptions of kinds, records and enums. Each macro defines a static flag
 * whose initialiser registers the type; for kinds and records, the braces after the macro become
 * the body of a describe function, handed to the registry inside a callback. The callback gives
 * that body a builder, which turns typed member pointers into functions on an untyped owner, so
 * fields and methods can be reached by name. A base kind must be registered before inherit asks
 * for it.
 */
#pragma once
// How a kind describes itself to the registry, next to its class:
//
//   TIDEMAW_COMPONENT(Spinner) {
//     d.field("speed", &Spinner::speed);
//     d.method("Flip", &Spinner::Flip);
//     d.routine("cr_Spin", &Spinner::cr_Spin);
//   }
//   TIDEMAW_RECORD(Reward) { d.field("gold", &Reward::gold); }
//   TIDEMAW_ENUM(Mood, {{"calm", Mood::calm}, {"angry", Mood::angry}});
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace eng {

template <class T>
class KindBuilder {
 public:
  explicit KindBuilder(ComponentKind& k) : k_(k) {}

  // Takes the fields, methods and routines of a registered base kind first.
  template <class B>
  KindBuilder& inherit() {
    static_assert(std::is_base_of_v<B, T> && std::is_base_of_v<Component, B>);
    const ComponentKind* b = Registry::instance().kindOf(typeid(B));
    if (!b) throw std::logic_error(k_.name + ": base kind is not registered");
    k_.bases.push_back(b);
    // The copied entries work for T because they cast the component to B, and a T is a B. This is
    // a snapshot: entries the base gains later are not taken over.
    k_.fields.insert(k_.fields.end(), b->fields.begin(), b->fields.end());
    k_.methods.insert(k_.methods.end(), b->methods.begin(), b->methods.end());
    k_.routines.insert(k_.routines.end(), b->routines.begin(), b->routines.end());
    return *this;
  }

  template <class F, class C>
  KindBuilder& field(const char* name, F C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    // The owner must have been a Component* when it became void*. The cast goes back through that
    // type before stepping down to T, as the two addresses can differ under multiple inheritance.
    k_.fields.push_back(FieldInfo{name, TypeOf<F>::get(), [member](void* owner) -> void* {
                                    C* self = static_cast<T*>(static_cast<Component*>(owner));
                                    return &(self->*member);
                                  }});
    return *this;
  }

  template <class R, class C>
  KindBuilder& method(const char* name, R (C::*m)()) {
    // The method's result is discarded, whatever R is, and the argument is ignored.
    k_.methods.push_back(MethodInfo{name, ArgType::None, [m](Component* c, const Arg&) { (static_cast<T*>(c)->*m)(); }});
    return *this;
  }
  template <class R, class C, class A>
  KindBuilder& method(const char* name, R (C::*m)(A)) {
    k_.methods.push_back(MethodInfo{name, detail::argTypeOf<A>(), [m](Component* c, const Arg& a) {
                                      (static_cast<T*>(c)->*m)(detail::argAs<A>(a));
                                    }});
    return *this;
  }

  template <class C>
  KindBuilder& routine(const char* name, Routine (C::*m)()) {
    internName(name);  // its first start by name then allocates nothing
    k_.routines.push_back(RoutineInfo{name, ArgType::None, [m](Component* c, const Arg&) { return (static_cast<T*>(c)->*m)(); }});
    return *this;
  }
  template <class C, class A>
  KindBuilder& routine(const char* name, Routine (C::*m)(A)) {
    internName(name);
    k_.routines.push_back(RoutineInfo{name, detail::argTypeOf<A>(), [m](Component* c, const Arg& a) {
                                        return (static_cast<T*>(c)->*m)(detail::argAs<A>(a));
                                      }});
    return *this;
  }

 private:
  ComponentKind& k_;
};

template <class T>
class RecordBuilder {
 public:
  explicit RecordBuilder(RecordInfo& r) : r_(r) {}
  template <class F, class C>
  RecordBuilder& field(const char* name, F C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    // Unlike a component, a record is passed as a pointer to T itself, so the cast goes straight
    // back to T.
    r_.fields.push_back(FieldInfo{name, TypeOf<F>::get(), [member](void* rec) -> void* {
                                    C* self = static_cast<T*>(rec);
                                    return &(self->*member);
                                  }});
    return *this;
  }

 private:
  RecordInfo& r_;
};

namespace detail {
template <class T>
bool registerKind(const char* name, void (*describe)(KindBuilder<T>&)) {
  static_assert(std::is_base_of_v<Component, T>);
  Registry::instance().addKind(name, typeid(T), [describe](ComponentKind& k) {
    // Null for an abstract T or one without a default constructor; such a kind can still be
    // described and serve as a base.
    k.create = factory<T>();
    k.callbacks = callbackMask<T>();
    KindBuilder<T> b(k);
    describe(b);
  });
  return true;
}
template <class T>
bool registerRecord(const char* name, void (*describe)(RecordBuilder<T>&)) {
  static_assert(std::is_default_constructible_v<T> && std::is_copy_assignable_v<T>);
  Registry::instance().addRecord(name, typeid(T), [describe](RecordInfo& r) {
    RecordBuilder<T> b(r);
    describe(b);
  });
  return true;
}
template <class E>
bool registerEnum(const char* name, std::initializer_list<std::pair<const char*, E>> values) {
  std::vector<std::pair<std::string, int>> v;
  for (auto& [n, e] : values) v.emplace_back(n, static_cast<int>(e));
  Registry::instance().addEnum(name, typeid(E), std::move(v));
  return true;
}
}  // namespace detail

}  // namespace eng

#define TIDEMAW_CAT2(a, b) a##b
// The extra step lets arguments expand before they are pasted: with the counter at 7, tidemawEnum
// and __COUNTER__ give tidemawEnum7, where TIDEMAW_CAT2 alone would give tidemawEnum__COUNTER__.
#define TIDEMAW_CAT(a, b) TIDEMAW_CAT2(a, b)

// __COUNTER__, not __LINE__: two files of one unity build may register at the same line.
#define TIDEMAW_COMPONENT(Type) TIDEMAW_COMPONENT_AT(Type, __COUNTER__)
// The counter arrives as n, expanded once, so all uses below agree on one number. The function is
// declared first because the flag takes its address before the body, which the user writes after
// the macro.
#define TIDEMAW_COMPONENT_AT(Type, n)                                                           \
  static void TIDEMAW_CAT(tidemawDescribe, n)(::eng::KindBuilder<Type> & d);                    \
  [[maybe_unused]] static const bool TIDEMAW_CAT(tidemawKind, n) =                              \
      ::eng::detail::registerKind<Type>(#Type, &TIDEMAW_CAT(tidemawDescribe, n));               \
  static void TIDEMAW_CAT(tidemawDescribe, n)([[maybe_unused]] ::eng::KindBuilder<Type> & d)

#define TIDEMAW_RECORD(Type) TIDEMAW_RECORD_AT(Type, __COUNTER__)
#define TIDEMAW_RECORD_AT(Type, n)                                                              \
  static void TIDEMAW_CAT(tidemawRecord, n)(::eng::RecordBuilder<Type> & d);                    \
  [[maybe_unused]] static const bool TIDEMAW_CAT(tidemawRecordReg, n) =                         \
      ::eng::detail::registerRecord<Type>(#Type, &TIDEMAW_CAT(tidemawRecord, n));               \
  static void TIDEMAW_CAT(tidemawRecord, n)([[maybe_unused]] ::eng::RecordBuilder<Type> & d)

// Variadic because braces do not shield commas from the preprocessor: the value list arrives as
// several arguments and __VA_ARGS__ joins them again. The counter is used once, so no second macro
// is needed.
#define TIDEMAW_ENUM(Type, ...)                                        \
  [[maybe_unused]] static const bool TIDEMAW_CAT(tidemawEnum, __COUNTER__) =                    \
      ::eng::detail::registerEnum<Type>(#Type, __VA_ARGS__)
