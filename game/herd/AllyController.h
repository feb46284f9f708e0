#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/herd/Ally.h"

// The play scene's registry of companion candidates: remembers which are in the herd under
// "TamedAllies" and brings the herd back when the scene starts.
class AllyController : public eng::Component {
 public:
  static constexpr const char* kKey = "TamedAllies";

  std::vector<eng::Ref<Ally>> allies;  // an entry's index is its identity in the saved list
  std::string separator = ",";
  std::vector<eng::Ref<Ally>> babies;  // made by the last Init, in creation order

  void Init();
  // The stored indexes that name a candidate, ascending and each once; nothing when the key is
  // missing or empty.
  std::optional<std::vector<int>> GetTamedAlliesID();
  void SaveTamedAlliedID();
  // Maintenance actions, no caller in the game: forget the herd, or fill it.
  void ClearAllyData();
  void MaxAllies();

 private:
  void OnTamed(Ally*) { SaveTamedAlliedID(); }
  char Separator() const { return separator.empty() ? ',' : separator.front(); }
};
