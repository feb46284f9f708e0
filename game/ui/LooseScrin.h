#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Text.h"

class PlayerController;

// The lose screen. The player's death switches its object on (and stops game time); when it
// comes on it tells the player what ended the crocodile's life: an empty need (which one) or
// the animal whose bite it was. The texts are scene data; "{animal}" in `killed_hint` becomes
// "a lion", "an elephant".
class LooseScrin : public eng::Component {
 public:
  eng::Ref<eng::Text> hint;
  std::string hunger_hint = "Hunger wore you down. Eat meat and the animals you kill.";
  std::string thirst_hint = "Thirst wore you down. Drink at the water holes and barrels.";
  std::string needs_hint = "Hunger and thirst wore you down. Eat and drink before they run out.";
  std::string killed_hint = "Killed by {animal}. Pick your fights and upgrade your health.";

  void onEnable() override;

  // The hint for the player's state at its death (tests call it with a player of their own).
  std::string HintFor(const PlayerController& player) const;
  // "a lion" from an animal's object named "Lion (2)".
  static std::string AnimalName(const std::string& objectName);
};
