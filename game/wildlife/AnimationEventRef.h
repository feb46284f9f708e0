#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

// Relay on an animator's object: animations call Method1..Method6 by name, the relay forwards
// each to the callback a behaviour registered.
class AnimationEventRef : public eng::Component {
 public:
  struct Callback {
    std::string name;
    std::function<void()> fn;
  };
  std::vector<std::string> _methods;

  void Init(std::vector<Callback> callbacks);
  void Method1() { Call(0); }
  void Method2() { Call(1); }
  void Method3() { Call(2); }
  void Method4() { Call(3); }
  void Method5() { Call(4); }
  void Method6() { Call(5); }
  std::size_t Count() const { return MethodsToCall.size(); }
  bool Has(std::string_view name) const {
    for (const Callback& c : MethodsToCall) {
      if (c.name == name) return true;
    }
    return false;
  }

 private:
  void Call(std::size_t i);
  std::vector<Callback> MethodsToCall;
};
