#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Text.h"

// The on-screen box with the running mission's short text and its progress line.
class MissionBox : public eng::Component {
 public:
  eng::Ref<eng::Text> task;
  eng::Ref<eng::Text> progress;

  void SetText(const std::string& text);
  void SetProgress(int now, int req);
  void HideProgress();
};
