/*
 * Keeps a shared list of the enabled keep-out panels: enabling a panel adds it, disabling takes it
 * out, and callers read the list through Active().
 */
#include "game/ui/PopupKeepOut.h"

#include <algorithm>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/ui/UiRect.h"

TIDEMAW_COMPONENT(PopupKeepOut) {}

namespace {
std::vector<eng::Ref<PopupKeepOut>> g_active;
}

const std::vector<eng::Ref<PopupKeepOut>>& PopupKeepOut::Active() {
  // Refs that no longer hold a panel are dropped first, so callers get none of them.
  std::erase_if(g_active, [](const eng::Ref<PopupKeepOut>& r) { return !r; });
  return g_active;
}

eng::ScreenRect PopupKeepOut::Area() const {
  const auto* rect = getComponent<eng::UiRect>();
  return rect ? rect->screenRect() : eng::ScreenRect{};
}

void PopupKeepOut::onEnable() { g_active.emplace_back(this); }

void PopupKeepOut::onDisable() {
  std::erase_if(g_active, [this](const eng::Ref<PopupKeepOut>& r) { return !r || r.get() == this; });
}
