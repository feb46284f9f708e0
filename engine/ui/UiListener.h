#pragma once
// One entry of a button's or slider's listener list in scene data: call `method` on
// `target` with `argument`. `component` names the kind to call (or a base of it); empty
// takes the first component of the target that has the method.
//
//   "onClick": [ { "target": "Canvas/Score", "method": "Add", "argument": 5 },
//                { "target": "Menu", "component": "MenuController", "method": "LoadLevel", "argument": 3 } ]
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace eng {

class Component;
class GameObject;

struct UiListener {
  Ref<GameObject> target;
  std::string component;
  std::string method;
  Arg argument;
};

// Calls each listener in order. A listener without an argument gets `dynamic` (a slider's
// new value). Failures are logged with `owner`'s path and `list[i]`, and the rest still run.
void invokeListeners(const std::vector<UiListener>& listeners, const Component& owner, std::string_view list,
                     const Arg& dynamic = {});

}  // namespace eng
