#include "engine/desktop/Desktop.h"

#include <algorithm>
#include <cstdio>

#include <SDL.h>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioModule.h"
#include "engine/core/Engine.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/desktop/DesktopModule.h"
#include "engine/desktop/GlWindow.h"
#include "engine/desktop/Screenshot.h"
#include "engine/desktop/InputMapper.h"
#include "engine/desktop/Settings.h"
#include "engine/desktop/Volumes.h"
#include "engine/desktop/SettingsBridge.h"
#include "engine/platform/Ads.h"
#include "engine/platform/WebModule.h"
#include "engine/view/RenderModule.h"
#include "engine/ui/UiModule.h"

namespace eng {

namespace {

// Window and UI follow the drawable size: the layout is in pixels.
void syncSize(GlWindow& w, Engine& engine, float& pointScale) {
  int pw, ph, dw, dh;
  w.sizes(pw, ph, dw, dh);
  w.renderer().setViewport(dw, dh);
  pointScale = pw > 0 ? float(dw) / float(pw) : 1.0f;
  if (UiModule* ui = engine.module<UiModule>()) ui->setScreenSize({float(dw), float(dh)});
}


}  // namespace

GraphicsOptions runGraphics(const GraphicsOptions& settings, const DesktopOptions& o) {
  GraphicsOptions g = settings;
  if (o.quality) g.quality = *o.quality;
  if (o.renderScale) g.renderScale = *o.renderScale;
  if (!o.screenshot.empty() && g.renderScale == 0) g.renderScale = 1;
  return g;
}

int runDesktop(DesktopOptions o) {
  const bool shot = !o.screenshot.empty();
  // Screenshots are silent and repeatable: no sound device, same frames every time.
  Engine engine(EngineOptions{o.content, o.dataDir, o.seed, true, shot});
  if (shot && !o.online) web().setOffline(true);
  engine.setInputScript(std::move(o.script));
  if (o.developmentTools && !engine.app().setDevelopmentTools(true)) {
    log::error("--dev: this is a release build; its developer tools are not built in");
    return 2;
  }

  // Window, vsync and bindings come from the settings file; the command line wins for a run.
  const std::filesystem::path settingsFile = Settings::fileIn(engine.paths());
  // What the player's file names wins; what it leaves out comes from the engine's bindings
  // with the game's own (content/input.json) over them, which is also what first run writes.
  Settings defaults;
  defaults.bindings = Bindings::fromFile(Bindings::defaults(), o.content / "input.json");
  Settings settings = shot ? defaults : Settings::load(settingsFile, defaults);
  applyVolumes(engine, settings);
  AdsProviderOptions adsOptions{settings.adsFailedLoads, o.adsScript};
  ads().useProvider(!o.ads.empty() ? o.ads : shot ? "none" : settings.adsProvider, adsOptions);
  WindowOptions wo;
  wo.width = o.width > 0 ? o.width : settings.width;
  wo.height = o.height > 0 ? o.height : settings.height;
  wo.fullscreen = shot ? false : o.fullscreen.value_or(settings.fullscreen);
  wo.vsync = o.vsync && settings.vsync && !shot;
  wo.hidden = shot;
  GlWindow window;
  std::string error;
  if (!window.open(wo, error)) {
    std::fprintf(stderr, "tidemaw: %s\n", error.c_str());
    return 1;
  }
  RenderModule* render = engine.module<RenderModule>();
  if (render) render->attach(&window.renderer());
  // Quality and scale apply at once; what the command line gave holds for the whole run.
  bool vsync = wo.vsync;
  auto applyGraphics = [&](const Settings& s) { window.renderer().setOptions(runGraphics(s.graphics, o), vsync); };
  applyGraphics(settings);
  float pointScale = 1;
  syncSize(window, engine, pointScale);

  // The game's settings screen changes the settings through this; each change applies at once
  // and is written to the file (not in a screenshot run, which leaves the player's file alone).
  std::vector<std::string> gameActions;
  for (const auto& [name, binding] : Bindings::fromFile(Bindings{}, o.content / "input.json").buttons) {
    if (!binding.keys.empty() || !binding.gamepad.empty()) gameActions.push_back(name);
  }
  SettingsBridge bridge(settings, shot ? std::filesystem::path() : settingsFile, gameActions);
  bridge.apply = [&](const Settings& s) {
    applyVolumes(engine, s);
    applyGraphics(s);
  };

  const std::string sceneName = o.scene.empty() ? engine.firstScene() : o.scene;
  if (!engine.loadScene(sceneName, &error)) {
    // The engine has logged it; say it here only when its log does not reach the terminal.
    if (log::stderrLevel() > LogLevel::Error) std::fprintf(stderr, "tidemaw: %s\n", log::printable(error, log::kMaxLineBytes).c_str());
    if (render) render->attach(nullptr);
    return 1;
  }

  if (shot) {
    publishButtonHints(engine.input(), settings.bindings);  // labels as a played run shows them
    for (long i = 0; i < o.frames; ++i) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) {}
      engine.frame(float(o.dt));
    }
    if (o.frames == 0) window.renderer().draw(engine);
    std::vector<uint8_t> rgba;
    window.renderer().readPixels(rgba);
    const int status = writePng(o.screenshot, window.renderer().width(), window.renderer().height(), rgba, error) ? 0 : 1;
    if (status) std::fprintf(stderr, "tidemaw: %s\n", error.c_str());
    if (render) render->attach(nullptr);
    return status;
  }

  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) log::warn(std::string("no gamepads: ") + SDL_GetError());
  InputMapper::addMappingsFromEnvironment();
  InputMapper keys(engine.input(), settings.bindings);
  auto syncMapper = [&] {
    int pw, ph, dw, dh;
    window.sizes(pw, ph, dw, dh);
    keys.setWindowSize(pw, ph);
    keys.setPointScale(pointScale);
  };
  syncMapper();
  bridge.apply = [&](const Settings& s) {
    applyVolumes(engine, s);
    if (window.fullscreen() != s.fullscreen) window.setFullscreen(s.fullscreen);
    SDL_GL_SetSwapInterval(s.vsync ? 1 : 0);
    vsync = s.vsync && o.vsync;
    applyGraphics(s);
    if (!s.fullscreen) SDL_SetWindowSize(window.window(), s.width, s.height);
    syncSize(window, engine, pointScale);
    syncMapper();
    keys.setBindings(s.bindings);
  };
  bool running = true, minimised = false, focused = true;
  auto handleEvents = [&] {
    keys.beginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) running = false;
      else if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            syncSize(window, engine, pointScale);
            syncMapper();
            break;
          case SDL_WINDOWEVENT_MINIMIZED: minimised = true; break;
          case SDL_WINDOWEVENT_RESTORED: case SDL_WINDOWEVENT_SHOWN: minimised = false; break;
          case SDL_WINDOWEVENT_FOCUS_LOST: focused = false; keys.releaseAll(); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: focused = true; break;
          default: break;
        }
      } else if (e.type == SDL_KEYDOWN && !e.key.repeat &&
                 (e.key.keysym.sym == SDLK_F11 || (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
        window.setFullscreen(!window.fullscreen());
        settings.fullscreen = window.fullscreen();
        syncSize(window, engine, pointScale);
        syncMapper();
      } else if (!bridge.capture(e)) {
        keys.handle(e);
      }
    }
  };
  // Stepping frames take their events inside the frame (see DesktopModule); idle turns here.
  DesktopModule* desk = engine.module<DesktopModule>();
  if (desk) desk->pump = handleEvents;
  Uint64 last = SDL_GetPerformanceCounter();
  const double ticks = double(SDL_GetPerformanceFrequency());
  bool stepping = true;
  while (running) {
    if (!stepping || !desk) handleEvents();
    if (!running) break;
    const Uint64 now = SDL_GetPerformanceCounter();
    const double real = double(now - last) / ticks;
    last = now;
    const LoopTurn turn = planTurn(minimised, focused, real);
    stepping = turn.step;
    if (!turn.step) {
      window.renderer().drawUntimed(engine);
      window.swap();
      SDL_Delay(Uint32(turn.waitSeconds * 1000));
      last = SDL_GetPerformanceCounter();  // the time away is not game time
      continue;
    }
    engine.frame(turn.dt);
    window.swap();
    if (engine.app().quitRequested()) running = false;
  }
  if (desk) desk->pump = nullptr;
  if (!window.fullscreen()) {
    int pw, ph, dw, dh;
    window.sizes(pw, ph, dw, dh);
    settings.width = std::clamp(pw, Settings::kMinWidth, Settings::kMaxSide);
    settings.height = std::clamp(ph, Settings::kMinHeight, Settings::kMaxSide);
  }
  settings.save(settingsFile);
  engine.prefs().save();
  if (render) render->attach(nullptr);
  return 0;
}

}  // namespace eng
