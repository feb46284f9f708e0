#pragma once
// Code attached to animator states: called when a state is entered, on each frame it plays
// and when it is left. A kind registers its name and fields next to its class,
//
//   TIDEMAW_STATE_BEHAVIOUR(MotionSpeed) { d.field("scale", &MotionSpeed::scale); }
//
// and controller files attach it to states by name with field values. Each animator gets its
// own instances, copied from the values in the file, so a behaviour may keep state.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Describe.h"
#include "engine/core/Reflection.h"

namespace eng {

class Animator;
class StateBehaviour;

// What a behaviour (or a query) learns about a playing state.
struct AnimatorStateInfo {
  std::string_view name;  // empty: no state
  int layer = 0;
  int state = -1;            // index in its layer
  float normalizedTime = 0;  // 1 per pass over the clip; keeps growing past 1
  float length = 0;          // seconds of clip time
  float speed = 1;           // the state's speed times its speed parameter
  bool loop = false;
  bool isName(std::string_view n) const { return !name.empty() && name == n; }
};

struct StateBehaviourKind {
  std::string name;
  std::vector<FieldInfo> fields;  // address() takes a StateBehaviour*
  std::unique_ptr<StateBehaviour> (*create)() = nullptr;
  const FieldInfo* field(std::string_view n) const;
  // A fresh instance with every field copied from `from` (one of this kind).
  std::unique_ptr<StateBehaviour> copy(const StateBehaviour& from) const;
};

class StateBehaviour {
 public:
  virtual ~StateBehaviour() = default;
  virtual void onStateEnter(Animator& animator, const AnimatorStateInfo& state) {}
  virtual void onStateUpdate(Animator& animator, const AnimatorStateInfo& state) {}
  virtual void onStateExit(Animator& animator, const AnimatorStateInfo& state) {}

  const StateBehaviourKind* kind() const { return kind_; }

 private:
  friend struct StateBehaviourKind;
  friend class StateBehaviours;
  const StateBehaviourKind* kind_ = nullptr;
};

// The registry of behaviour kinds by name. Descriptions run on first lookup, so the order of
// static initialisation across files does not matter.
class StateBehaviours {
 public:
  static const StateBehaviourKind* find(std::string_view name);
  static std::unique_ptr<StateBehaviour> create(const StateBehaviourKind& kind);
  static void add(std::string name, std::unique_ptr<StateBehaviour> (*create)(),
                  std::function<void(StateBehaviourKind&)> describe);
};

template <class T>
class StateBehaviourBuilder {
 public:
  explicit StateBehaviourBuilder(StateBehaviourKind& k) : k_(k) {}
  template <class F, class C>
  StateBehaviourBuilder& field(const char* name, F C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    k_.fields.push_back(FieldInfo{name, TypeOf<F>::get(), [member](void* owner) -> void* {
                                    C* self = static_cast<T*>(static_cast<StateBehaviour*>(owner));
                                    return &(self->*member);
                                  }});
    return *this;
  }

 private:
  StateBehaviourKind& k_;
};

namespace detail {
template <class T>
bool registerStateBehaviour(const char* name, void (*describe)(StateBehaviourBuilder<T>&)) {
  static_assert(std::is_base_of_v<StateBehaviour, T> && std::is_default_constructible_v<T> && !std::is_abstract_v<T>);
  StateBehaviours::add(
      name, []() -> std::unique_ptr<StateBehaviour> { return std::make_unique<T>(); },
      [describe](StateBehaviourKind& k) {
        StateBehaviourBuilder<T> b(k);
        describe(b);
      });
  return true;
}
}  // namespace detail

}  // namespace eng

// __COUNTER__, not __LINE__: two files of one unity build may register at the same line.
#define TIDEMAW_STATE_BEHAVIOUR(Type) TIDEMAW_STATE_BEHAVIOUR_AT(Type, __COUNTER__)
#define TIDEMAW_STATE_BEHAVIOUR_AT(Type, n)                                                     \
  static void TIDEMAW_CAT(tidemawBehaviour, n)(::eng::StateBehaviourBuilder<Type> & d);         \
  [[maybe_unused]] static const bool TIDEMAW_CAT(tidemawBehaviourReg, n) =                      \
      ::eng::detail::registerStateBehaviour<Type>(#Type, &TIDEMAW_CAT(tidemawBehaviour, n));    \
  static void TIDEMAW_CAT(tidemawBehaviour, n)([[maybe_unused]] ::eng::StateBehaviourBuilder<Type> & d)
