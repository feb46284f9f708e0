#pragma once
// The render module: the frame's look (sky, light, fog) from the scene's "settings.render"
// and the sky presets, the live cameras and water planes. It draws nothing by itself: the
// desktop front end attaches a FrameDrawer (with a GL context), which the render hook then runs.
// Headless runs never attach one, so the module costs nothing there.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Module.h"
#include "engine/core/Object.h"
#include "engine/view/RenderSettings.h"

namespace eng {

class Engine;
class Camera;
class WaterPlane;
// What draws a frame; the desktop front end's GL renderer is one.
class FrameDrawer {
 public:
  virtual ~FrameDrawer() = default;
  virtual void draw(Engine& engine) = 0;
};

class RenderModule : public Module {
 public:
  explicit RenderModule(Engine& engine);
  ~RenderModule() override;
  static RenderModule* current();

  void render() override;
  void sceneLoaded(const Json& settings) override;

  const RenderSettings& settings() const { return settings_; }
  RenderSettings& settings() { return settings_; }
  // Switches to a preset of content/render/skies.json; false (one log line, nothing changed)
  // for an unknown name.
  bool setSky(std::string_view name);
  std::vector<std::string> skyNames() const;

  // The first live camera in the order they came live; null when there is none.
  Camera* camera() const;
  const std::vector<WaterPlane*>& waters() const { return waters_; }

  void attach(FrameDrawer* renderer) { renderer_ = renderer; }
  FrameDrawer* renderer() const { return renderer_; }

  void addCamera(Camera* c);
  void removeCamera(Camera* c);
  void addWater(WaterPlane* w);
  void removeWater(WaterPlane* w);

 private:
  void loadPresets();
  Engine& engine_;
  std::unique_ptr<Json> presets_;  // never null
  RenderSettings settings_;
  std::vector<Camera*> cameras_;
  std::vector<WaterPlane*> waters_;
  FrameDrawer* renderer_ = nullptr;
};

}  // namespace eng
