#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/wildlife/IInterractable.h"

// The player's reach: a trigger volume reporting interactables that enter and leave it.
class InterractableSercher : public eng::Component {
 public:
  eng::Event<IInterractable*> OnObjectEnter;
  eng::Event<IInterractable*> OnObjectExit;

  void Init(std::function<void(IInterractable*)> onEnter, std::function<void(IInterractable*)> onExit);
  void onTriggerEnter(eng::Collider* other) override;
  void onTriggerExit(eng::Collider* other) override;

 private:
  bool StillInside(const IInterractable* i, const eng::Collider* leaving) const;
};
