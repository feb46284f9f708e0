/*
 * Registers the food types with the engine and carries out a meal. Eated() picks the health and
 * hunger amounts out of values, shows them in a popup and then raises OnEat; it changes no stats
 * itself.
 */
#include "game/wildlife/Food.h"

#include <string>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "game/ui/InGamePopup.h"

TIDEMAW_ENUM(InterractableType, {{"Food", InterractableType::Food}, {"Enemy", InterractableType::Enemy}, {"Ally", InterractableType::Ally}});
TIDEMAW_ENUM(FoodType, {{"WaterSingle", FoodType::WaterSingle},
                        {"WaterEndless", FoodType::WaterEndless},
                        {"FoodSingle", FoodType::FoodSingle},
                        {"FoodEndless", FoodType::FoodEndless}});

TIDEMAW_RECORD(StatValuePair) {
  d.field("type", &StatValuePair::type);
  d.field("value", &StatValuePair::value);
}

TIDEMAW_COMPONENT(Food) {
  d.field("values", &Food::values);
  d.field("obj_interractable_type", &Food::obj_interractable_type);
  d.field("type_of_food", &Food::type_of_food);
  d.field("task_keys", &Food::task_keys);
  d.field("enable_to_eat", &Food::enable_to_eat);
  d.method("Eated", &Food::Eated);
}

void Food::Eated() {
  // Only health and food are shown; the last pair of each kind wins.
  int health = 0, hunger = 0;
  // With the pairs health 5, hunger 10, health 20 the popup reads Health +20 and Food +10. A kind
  // without a pair shows +0.
  for (const StatValuePair& p : values) {
    if (p.type == StatType::health) health = p.value;
    if (p.type == StatType::hunger) hunger = p.value;
  }
  // The popup is only a show: without one the meal still counts.
  InGamePopup::ShowFromPool(transform().position() + eng::vec3(0, 3, 0), eng::Color{1, 1, 1, 1},
                            "Health +" + std::to_string(health) + " \n Food +" + std::to_string(hunger), 1);
  // Listeners receive the food itself, so they can read values, type_of_food and task_keys from
  // it.
  OnEat.raise(this);
}
