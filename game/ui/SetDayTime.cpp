#include "game/ui/SetDayTime.h"

#include <algorithm>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/view/RenderModule.h"
#include "engine/view/RenderSettings.h"
#include "game/core/StaticData.h"

TIDEMAW_COMPONENT(SetDayTime) {
  d.field("nightSky", &SetDayTime::nightSky);
  d.field("daySky", &SetDayTime::daySky);
  d.field("levels", &SetDayTime::levels);
}

bool SetDayTime::IsNight(int missionLevel) const {
  return std::find(levels.begin(), levels.end(), missionLevel) != levels.end();
}

void SetDayTime::start() {
  eng::RenderModule* render = eng::RenderModule::current();
  if (!render) {
    eng::log::warn(gameObject()->path() + ": SetDayTime finds no render settings; the look stays as it is");
    return;
  }
  const bool night = IsNight(StaticData::MissionLevel);
  const std::string& sky = night ? nightSky : daySky;
  // The scene's own look is already its sky with its overrides (a fog tint): keep those
  // unless the sky changes. An unknown name is logged by the module and changes nothing.
  if (render->settings().sky != sky) render->setSky(sky);
  eng::RenderSettings& s = render->settings();
  if (night) {
    s.lightIntensity = kNightLight;
    s.ambient = kNightAmbient;
    s.fog.mode = eng::FogMode::none;
  } else if (s.fog.mode == eng::FogMode::none) {
    s.fog.mode = eng::FogMode::exponential;  // on: the sky's own haze, or the default one
  }
}
