#include "game/herd/AllyController.h"

#include <algorithm>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/herd/TamedAllies.h"
#include "game/player/PlayerController.h"

TIDEMAW_COMPONENT(AllyController) {
  d.field("allies", &AllyController::allies);
  d.field("separator", &AllyController::separator);
  d.field("babies", &AllyController::babies);
  d.method("Init", &AllyController::Init);
  d.method("SaveTamedAlliedID", &AllyController::SaveTamedAlliedID);
  d.method("ClearAllyData", &AllyController::ClearAllyData);
  d.method("MaxAllies", &AllyController::MaxAllies);
}

namespace {

const eng::vec3 kUp{0, 1, 0};

// Where the restored herd stands: companions in a row 25 behind the player, 15 apart and
// centred; babies in a row 50 behind, 10 apart, from straight behind to the right.
eng::vec3 CompanionPlace(const eng::Transform& p, int j) {
  return p.position() + p.forward() * -25.f + p.right() * (float(j - 2) * 15.f) + kUp * 5.f;
}
eng::vec3 BabyPlace(const eng::Transform& p, int i) {
  return p.position() + p.forward() * -50.f + p.right() * (float(i) * 10.f) + kUp * 5.f;
}

}  // namespace

std::optional<std::vector<int>> AllyController::GetTamedAlliesID() {
  const std::string text = eng::prefs().getString(kKey, "");
  if (text.empty()) return std::nullopt;
  TamedAlliesList list = ParseTamedAllies(text, Separator(), allies.size());
  if (list.dropped > 0) {
    eng::log::warn(std::string("\"") + kKey + "\": " + std::to_string(list.dropped) +
                   " entries that name no candidate (not a decimal index, out of range, repeated or empty) were skipped; " +
                   std::to_string(list.ids.size()) + " companions restored");
  }
  return std::move(list.ids);
}

void AllyController::Init() {
  const std::string where = gameObject()->path() + ": AllyController";
  PlayerController* player = nullptr;
  if (MainConroller* mc = MainConroller::Instance.get()) player = mc->player.get();
  if (!player) player = PlayerController::Instance();

  // 1-2. The stored candidates join again (restoring writes nothing: no one listens yet).
  if (const auto ids = GetTamedAlliesID()) {
    for (int i : *ids) {
      if (Ally* a = allies[std::size_t(i)].get()) a->AddToHerd();
      else eng::log::warn(where + ": candidate " + std::to_string(i) + " is not set; it stays out of the herd");
    }
  }

  // 3. The babies, one from each of the first ChildCount candidates.
  babies.clear();
  int childCount = StaticData::ally_info ? StaticData::ally_info->child_count : 0;
  if (childCount > int(allies.size())) {
    eng::log::warn(where + ": \"ChildCount\" " + std::to_string(childCount) + " is more than the " +
                   std::to_string(allies.size()) + " candidates; only that many babies are made");
    childCount = int(allies.size());
  }
  if (childCount > 0 && !player) eng::log::warn(where + " has no player; the babies are not made");
  for (int k = 0; k < childCount && player; ++k) {
    Ally* parent = allies[std::size_t(k)].get();
    if (!parent) continue;
    if (Ally* baby = player->MakeBaby(parent)) babies.emplace_back(baby);
  }

  // 4. Saving on every taming from now on; the companions in their row.
  int j = 0;
  for (const eng::Ref<Ally>& ref : allies) {
    Ally* a = ref.get();
    if (!a) continue;
    a->OnTame.remove(this, &AllyController::OnTamed);
    a->OnTame.add(this, &AllyController::OnTamed);
    if (a->ally && player) a->PlaceAt(CompanionPlace(player->transform(), j++), player->transform().rotation());
  }

  // 5. The babies in the row behind.
  for (int i = 0; i < int(babies.size()); ++i) {
    if (babies[std::size_t(i)] && player) babies[std::size_t(i)]->PlaceAt(BabyPlace(player->transform(), i), player->transform().rotation());
  }
}

void AllyController::SaveTamedAlliedID() {
  std::vector<int> ids;
  for (std::size_t i = 0; i < allies.size(); ++i) {
    if (allies[i] && allies[i]->ally) ids.push_back(int(i));
  }
  eng::prefs().setString(kKey, FormatTamedAllies(ids, Separator()));
}

namespace {

// Both maintenance actions change the counts in memory too, so the next save of progress does
// not write the old counts back. Without progress loaded only the herd keys are written: a save
// of everything would put first-start values over the stored progress.
void StoreHerd(const char* tamed, int allies, int children) {
  eng::Prefs& p = eng::prefs();
  p.setString(AllyController::kKey, tamed);
  p.setInt("ChildCount", children);
  p.setInt("AllyCount", allies);
  if (StaticData::ally_info) {
    StaticData::ally_info->Init(allies, children);
    StaticData::Save();
  } else {
    p.save();
  }
}

}  // namespace

void AllyController::ClearAllyData() { StoreHerd("", 0, 0); }

void AllyController::MaxAllies() { StoreHerd("0,1,2,3,4", 5, 3); }
