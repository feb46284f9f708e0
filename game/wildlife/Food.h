/*
 * Declares a component that carries stat amounts, can be met through IInterractable and announces
 * a meal through OnEat.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/core/StatType.h"
#include "game/wildlife/IInterractable.h"

enum class FoodType { WaterSingle = 0, WaterEndless = 1, FoodSingle = 2, FoodEndless = 3 };

struct StatValuePair {
  StatType type = StatType::health;
  int value = 0;
};

// Every edible or drinkable thing; wild animals derive from it so a corpse can be eaten.
class Food : public eng::Component, public IInterractable {
 public:
  eng::Event<Food*> OnEat;
  std::vector<StatValuePair> values;
  InterractableType obj_interractable_type = InterractableType::Food;
  FoodType type_of_food = FoodType::FoodSingle;
  std::vector<std::string> task_keys;
  // Eated() does not test this flag. NPCBehaviour::Init() clears it for a living animal, and death
  // sets it again when eatable_corpse is on.
  bool enable_to_eat = true;

  FoodType TypeOfFood() const { return type_of_food; }
  // InterractableRef stores this component as its weak handle.
  eng::Component* GetMB() final { return this; }
  InterractableType interractale_type() const override { return obj_interractable_type; }
  virtual void Eated();
};
