#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"

enum class InterractableType { Food = 0, Enemy = 1, Ally = 2 };

// What the player can meet in its reach: food, water, wild animals, crocodiles that can join.
class IInterractable {
 public:
  virtual ~IInterractable() = default;
  virtual InterractableType interractale_type() const = 0;
  virtual eng::Component* GetMB() = 0;
};

// A weak handle to an interactable: reads null once its component is gone. Lists that outlive
// a frame (the player's reach) hold these, never raw pointers.
class InterractableRef {
 public:
  InterractableRef() = default;
  explicit InterractableRef(IInterractable* i) : mb_(i ? i->GetMB() : nullptr) {}
  IInterractable* get() const { return dynamic_cast<IInterractable*>(mb_.get()); }
  eng::Component* component() const { return mb_.get(); }
  // Alive and switched on: a pooled instance switched off since must not be acted on.
  bool usable() const;
  friend bool operator==(const InterractableRef& a, const InterractableRef& b) { return a.mb_ == b.mb_; }

 private:
  eng::Ref<eng::Component> mb_;
};
