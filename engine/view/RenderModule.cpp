/*
 * Holds the look of the frame and the cameras and water planes registered for it. The constructor
 * reads the sky presets once; each scene load then rebuilds the settings in layers: built-in
 * defaults, the chosen preset, the scene's own values. Each render call publishes the front
 * camera's pose to the view hint, then runs the attached drawer if there is one. Cameras, water
 * planes and the drawer are raw pointers the module does not own, so they must be taken out before
 * they die.
 */
#include "engine/view/RenderModule.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/ViewHint.h"
#include "engine/view/Camera.h"

namespace eng {

TIDEMAW_MODULE(RenderModule, 900);

RenderModule::RenderModule(Engine& engine) : engine_(engine), presets_(std::make_unique<Json>(Json::object())) { loadPresets(); }

RenderModule::~RenderModule() { viewHint().clear(); }

RenderModule* RenderModule::current() {
  Engine* e = Engine::current();
  return e ? e->module<RenderModule>() : nullptr;
}

void RenderModule::loadPresets() {
  const auto file = engine_.contentDir() / "render" / "skies.json";
  if (!std::filesystem::exists(file)) return;  // the built-in day look stands
  Json j;
  std::string error;
  if (!readJsonFile(file, j, error) || !j.is_object()) {
    log::warn("render: cannot use " + file.string() + ": " + (error.empty() ? "not an object" : error) + "; only the built-in sky");
    return;
  }
  *presets_ = std::move(j);
}

std::vector<std::string> RenderModule::skyNames() const {
  std::vector<std::string> names;
  for (auto it = presets_->begin(); it != presets_->end(); ++it) names.push_back(it.key());
  return names;
}

bool RenderModule::setSky(std::string_view name) {
  auto it = presets_->find(std::string(name));
  if (it == presets_->end()) {
    log::warn("render: no sky \"" + std::string(name) + "\"; kept \"" + settings_.sky + "\"");
    return false;
  }
  // Starts from defaults, not from the current look, so a key the preset leaves out gets its
  // built-in value and any scene overrides are dropped.
  RenderSettings s;
  applyRenderJson(*it, s, "skies." + std::string(name));
  s.sky = std::string(name);
  settings_ = s;
  return true;
}

void RenderModule::sceneLoaded(const Json& settings) {
  viewHint().clear();  // the old scene's camera
  settings_ = RenderSettings{};
  const Json render = settings.is_object() ? settings.value("render", Json::object()) : Json::object();
  std::string sky = "day";
  if (render.is_object() && render.contains("sky")) {
    if (render["sky"].is_string()) sky = render["sky"].get<std::string>();
    else log::warn("settings.render.sky must be a name; using \"day\"");
  }
  // Stays quiet when there are no presets and the sky is "day": settings_ already holds that look.
  if (presets_->contains(sky)) setSky(sky);
  else if (!presets_->empty() || sky != "day") log::warn("settings.render.sky: no sky \"" + sky + "\"; using the built-in one");
  // Comes last because setSky replaces settings_ whole; run earlier, the scene's overrides would
  // be lost.
  if (render.is_object()) applyRenderJson(render, settings_, "settings.render");
}

void RenderModule::render() {
  // What is on screen this frame, for the next frame's work that only matters there.
  if (const Camera* c = camera()) {
    const Transform& t = c->transform();
    viewHint().set(t.position(), t.forward(), c->fov);
  } else {
    viewHint().clear();
  }
  if (renderer_) renderer_->draw(engine_);
}

Camera* RenderModule::camera() const { return cameras_.empty() ? nullptr : cameras_.front(); }

void RenderModule::addCamera(Camera* c) {
  // A camera added twice keeps its first place, so the front one, which camera() returns, does not
  // change.
  if (std::find(cameras_.begin(), cameras_.end(), c) == cameras_.end()) cameras_.push_back(c);
}
void RenderModule::removeCamera(Camera* c) { std::erase(cameras_, c); }
void RenderModule::addWater(WaterPlane* w) {
  if (std::find(waters_.begin(), waters_.end(), w) == waters_.end()) waters_.push_back(w);
}
void RenderModule::removeWater(WaterPlane* w) { std::erase(waters_, w); }

}  // namespace eng
