#pragma once
// Calls of a registered method by name after a delay of game time, once or repeating.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace eng {

class Component;

class DelayedCalls {
 public:
  // Returns an id for cancel, or 0 when the owner's kind has no such method (logged).
  uint64_t schedule(Component* owner, std::string_view method, float delay, float repeatRate, const Arg& arg);
  bool cancel(uint64_t id);
  void cancel(const Component* owner, std::string_view method);
  void cancelAll(const Component* owner);
  void cancelIf(bool (*ownerTest)(const Component*));
  bool pending(const Component* owner, std::string_view method) const;
  // Runs the calls that are due, in the order they were scheduled.
  void tick();
  void clear() { calls_.clear(); }
  std::size_t count() const { return calls_.size(); }

 private:
  struct Call {
    uint64_t id;
    Ref<Component> owner;
    const MethodInfo* method;
    Arg arg;
    double due;
    int64_t frame;  // never due in the frame it was scheduled in
    float repeat;   // <= 0: once
    bool cancelled;
  };
  std::vector<Call> calls_;
  uint64_t nextId_ = 1;
};

}  // namespace eng
