#pragma once
#include "engine/core/Component.h"

// An older companion component kept for scenes that carry it: its sphere trigger stays off for
// `timer` seconds, and a crocodile leaving it forgets its references and hides the take button.
class neutralToAlly : public eng::Component {
 public:
  eng::Ref<eng::GameObject> btnGetAlly;
  eng::Ref<eng::GameObject> ally;
  eng::Ref<eng::GameObject> allyLover;
  eng::Ref<eng::GameObject> misObj;
  float timer = 0;

  void update() override;
  void onTriggerEnter(eng::Collider* other) override;  // nothing: arrivals change nothing
  void onTriggerExit(eng::Collider* other) override;
  void GetOverHere() {}
};
