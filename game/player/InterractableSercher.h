#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/wildlife/IInterractable.h"

// The player's reach: a trigger volume reporting interactables that enter and leave it.
class InterractableSercher : public eng::Component {
 public:
  // More things than ever stand in reach at once (the spawner keeps 14 animals out; meat,
  // quest items and the herd): the lists that follow the reach get this room at the start,
  // so a crowd walking in allocates nothing.
  static constexpr std::size_t kRoom = 32;

  eng::Event<IInterractable*> OnObjectEnter;
  eng::Event<IInterractable*> OnObjectExit;

  void Init(std::function<void(IInterractable*)> onEnter, std::function<void(IInterractable*)> onExit);
  void onTriggerEnter(eng::Collider* other) override;
  void onTriggerExit(eng::Collider* other) override;

 private:
  bool StillInside(const IInterractable* i, const eng::Collider* leaving) const;
  mutable std::vector<eng::Collider*> inside_;  // reused by StillInside
};
