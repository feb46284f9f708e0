#pragma once
#include <string>

#include "engine/core/Component.h"

// Where a debug panel goes: with the developer tools of a development build (--dev) it puts
// the named prefab under its own object when it wakes; otherwise it makes nothing, and the
// prefab is never even read.
class DevPanel : public eng::Component {
 public:
  std::string prefab = "TestUI";

  void awake() override;
};
