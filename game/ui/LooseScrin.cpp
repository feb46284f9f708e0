#include "game/ui/LooseScrin.h"

#include <cctype>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "game/core/StatType.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerStats.h"
#include "game/wildlife/NPCBehaviour.h"

TIDEMAW_COMPONENT(LooseScrin) {
  d.field("hint", &LooseScrin::hint);
  d.field("hunger_hint", &LooseScrin::hunger_hint);
  d.field("thirst_hint", &LooseScrin::thirst_hint);
  d.field("needs_hint", &LooseScrin::needs_hint);
  d.field("killed_hint", &LooseScrin::killed_hint);
}

void LooseScrin::onEnable() {
  eng::Text* label = hint.get();
  const PlayerController* player = PlayerController::Instance();
  // Without a player there is no cause to tell: the scene's own text stays.
  if (label && player) label->SetText(HintFor(*player));
}

std::string LooseScrin::HintFor(const PlayerController& player) const {
  // Health only runs out at a hit, but a crocodile whose needs were empty was worn down by
  // them: that is what the player must mend, whoever bit last.
  if (player.stats) {
    const bool hungry = player.stats->GetCurrentValue(StatType::hunger) <= 0;
    const bool thirsty = player.stats->GetCurrentValue(StatType::water) <= 0;
    if (hungry && thirsty) return needs_hint;
    if (hungry) return hunger_hint;
    if (thirsty) return thirst_hint;
  }
  const NPCBehaviour* killer = player.Killer();
  const std::string animal = killer ? AnimalName(killer->gameObject()->name()) : "a wild animal";
  std::string text = killed_hint;
  if (const auto at = text.find("{animal}"); at != std::string::npos) text.replace(at, 8, animal);
  return text;
}

std::string LooseScrin::AnimalName(const std::string& objectName) {
  std::string name = objectName;
  // Copies and pooled instances carry " (N)" after the kind.
  if (const auto paren = name.rfind(" ("); paren != std::string::npos && !name.empty() && name.back() == ')') name.erase(paren);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return "a wild animal";
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  const bool vowel = std::string_view("aeiou").find(name.front()) != std::string_view::npos;
  return (vowel ? "an " : "a ") + name;
}
