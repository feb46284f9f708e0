#include "engine/browser/Browser.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <SDL.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioModule.h"
#include "engine/core/Dump.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/desktop/Desktop.h"
#include "engine/desktop/DesktopModule.h"
#include "engine/desktop/GlWindow.h"
#include "engine/desktop/InputMapper.h"
#include "engine/desktop/Settings.h"
#include "engine/desktop/Volumes.h"
#include "engine/desktop/SettingsBridge.h"
#include "engine/platform/Ads.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/UiRect.h"
#include "engine/view/RenderModule.h"

// One write to IndexedDB at a time; a save during it asks for another once it is done, so the
// last save always reaches storage. The page counts finished writes (tests wait on them).
EM_JS(void, tidemaw_sync_saves_js, (), {
  function run() {
    Module.tidemawSyncBusy = true;
    FS.syncfs(false, function(err) {
      Module.tidemawSyncBusy = false;
      if (err) console.warn("tidemaw: saves not written to lasting storage: " + err);
      else Module.tidemawSyncs = (Module.tidemawSyncs || 0) + 1;
      if (Module.tidemawSyncAgain) {
        Module.tidemawSyncAgain = false;
        run();
      }
    });
  }
  if (Module.tidemawSyncBusy) Module.tidemawSyncAgain = true;
  else run();
});

EM_JS(void, tidemaw_report_js, (const char* text), {
  if (Module.tidemawReport) Module.tidemawReport(UTF8ToString(text));
});

// A new tab, cut off from this page (no opener, no referrer).
EM_JS(int, tidemaw_open_js, (const char* url), {
  var w = window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
  return 1;
});

EM_JS(void, tidemaw_left_js, (), {
  if (Module.tidemawLeft) Module.tidemawLeft();
});

EM_JS(void, tidemaw_started_js, (), {
  if (Module.tidemawStarted) Module.tidemawStarted();
});

namespace eng {

namespace {

struct Session {
  BrowserOptions options;
  std::unique_ptr<Engine> engine;
  Settings settings;
  std::filesystem::path settingsFile;
  GlWindow window;
  std::unique_ptr<InputMapper> keys;
  std::unique_ptr<SettingsBridge> bridge;
  bool settingsChanged = false;
  float pointScale = 1;
  bool hidden = false;
  double last = 0;
  long frames = 0;
  double firstFrameAt = 0;
  bool reported = false;
};

Session* session = nullptr;

void syncSize(Session& s) {
  int pw, ph, dw, dh;
  s.window.sizes(pw, ph, dw, dh);
  s.window.renderer().setViewport(dw, dh);
  s.pointScale = pw > 0 ? float(dw) / float(pw) : 1.0f;
  if (UiModule* ui = s.engine->module<UiModule>()) ui->setScreenSize({float(dw), float(dh)});
  s.keys->setWindowSize(pw, ph);
  s.keys->setPointScale(s.pointScale);
}

// A page in the background is not played: game time stands still and held keys let go. The
// settings are written then too, since a tab may be closed without warning after it.
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  if (!session) return EM_FALSE;
  session->hidden = e->hidden;
  if (e->hidden) {
    session->keys->releaseAll();
    session->settings.save(session->settingsFile);
    session->engine->prefs().save();
    syncSavesToStorage();
  }
  return EM_FALSE;
}

void handleEvents(Session& s) {
  s.keys->beginFrame();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) syncSize(s);
      else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) s.keys->releaseAll();
    } else if (!s.bridge->capture(e)) {
      s.keys->handle(e);
    }
  }
}

// The page's size follows the browser window; SDL reads the canvas's CSS size. Device pixel
// ratio changes (zoom, a window dragged to another screen) change the drawable size only.
void followPageSize(Session& s) {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size("#canvas", &cssW, &cssH);
  int pw, ph, dw, dh;
  s.window.sizes(pw, ph, dw, dh);
  const double ratio = emscripten_get_device_pixel_ratio();
  const int wantW = int(cssW * ratio + 0.5), wantH = int(cssH * ratio + 0.5);
  if (cssW < 1 || cssH < 1) return;
  if (int(cssW) != pw || int(cssH) != ph || wantW != dw || wantH != dh) {
    SDL_SetWindowSize(s.window.window(), int(cssW), int(cssH));
    emscripten_set_canvas_element_size("#canvas", wantW, wantH);
    emscripten_set_element_css_size("#canvas", cssW, cssH);
    syncSize(s);
  }
}

Json summary(Session& s) {
  Engine& engine = *s.engine;
  Json r = Json::object();
  r["scene"] = engine.scene().name();
  r["frames"] = s.frames;
  const double seconds = (emscripten_get_now() - s.firstFrameAt) / 1000.0;
  r["fps"] = seconds > 0 ? double(s.frames) / seconds : 0.0;
  if (GameObject* player = engine.scene().findWithTag("Player")) {
    const vec3 p = player->transform().position();
    r["player"] = {p.x, p.y, p.z};
  }
  r["prefs"] = engine.prefs().toJson();
  return r;
}

void frame(void*) {
  Session& s = *session;
  followPageSize(s);
  const double now = emscripten_get_now();
  const double real = (now - s.last) / 1000.0;
  s.last = now;
  if (s.hidden) return;
  // A settings change has been written to the file by now: copy it to lasting storage.
  if (s.settingsChanged) {
    s.settingsChanged = false;
    syncSavesToStorage();
  }
  DesktopModule* desk = s.engine->module<DesktopModule>();
  if (!desk) handleEvents(s);
  s.engine->frame(cappedFrameTime(real));
  if (s.frames++ == 0) {
    s.firstFrameAt = now;
    tidemaw_started_js();
  }
  if (s.options.reportAfterFrames > 0 && !s.reported && s.frames >= s.options.reportAfterFrames) {
    s.reported = true;
    tidemaw_report_js(summary(s).dump().c_str());
  }
  // A page cannot close itself: leaving the game stops the loop, keeps everything saved and
  // lets the page say how to come back.
  if (s.engine->app().quitRequested()) {
    s.settings.save(s.settingsFile);
    s.engine->prefs().save();
    syncSavesToStorage();
    emscripten_cancel_main_loop();
    tidemaw_left_js();
  }
}


}  // namespace

void syncSavesToStorage() { tidemaw_sync_saves_js(); }

}  // namespace eng

// Read-only questions the page (and the browser tests) may ask between frames.
namespace {
std::string answer;
}

// The state summary (scene, frames, frame rate, the player's place, the stored progress).
extern "C" EMSCRIPTEN_KEEPALIVE const char* tidemaw_state() {
  answer = eng::session && eng::session->engine ? eng::summary(*eng::session).dump() : "{}";
  return answer.c_str();
}

// One object's dump by path, or "null".
extern "C" EMSCRIPTEN_KEEPALIVE const char* tidemaw_object(const char* path) {
  eng::GameObject* go = eng::session && path ? eng::session->engine->scene().find(path) : nullptr;
  answer = go ? eng::dumpObject(*go).dump(-1, ' ', false, eng::Json::error_handler_t::replace) : "null";
  return answer.c_str();
}

// Where a UI element is on the page, in CSS pixels from the top-left: [x, y, w, h], or "null".
extern "C" EMSCRIPTEN_KEEPALIVE const char* tidemaw_ui_rect(const char* path) {
  eng::GameObject* go = eng::session && path ? eng::session->engine->scene().find(path) : nullptr;
  eng::UiRect* rect = go ? go->getComponent<eng::UiRect>() : nullptr;
  if (!rect || !go->activeInHierarchy()) {
    answer = "null";
    return answer.c_str();
  }
  const eng::ScreenRect r = rect->screenRect();
  const float k = eng::session->pointScale > 0 ? eng::session->pointScale : 1;
  answer = eng::Json::array({r.x / k, r.y / k, r.w / k, r.h / k}).dump();
  return answer.c_str();
}

namespace eng {

bool startBrowser(BrowserOptions o, std::string& error) {
  session = new Session();
  Session& s = *session;
  s.options = o;
  // Not headless: the OpenAL back end plays through Web Audio, started by the page on the
  // first tap or key (browsers keep audio silent until then).
  s.engine = std::make_unique<Engine>(EngineOptions{o.content, o.dataDir, o.seed, false, false});
  Engine& engine = *s.engine;
  engine.setInputScript(std::move(s.options.script));
  engine.app().setOpener([](const std::string& url) { return tidemaw_open_js(url.c_str()) != 0; });
  // Every completed save of progress reaches IndexedDB.
  Prefs::onSaved = [] { syncSavesToStorage(); };

  s.settingsFile = Settings::fileIn(engine.paths());
  Settings defaults;
  defaults.bindings = Bindings::fromFile(Bindings::defaults(), o.content / "input.json");
  s.settings = Settings::load(s.settingsFile, defaults);
  applyVolumes(engine, s.settings);
  ads().useProvider(!o.ads.empty() ? o.ads : s.settings.adsProvider, AdsProviderOptions{s.settings.adsFailedLoads, {}});

  WindowOptions wo;
  wo.width = 1280;
  wo.height = 720;
  wo.fullscreen = false;
  wo.vsync = true;
  wo.glesOnly = true;
  if (!s.window.open(wo, error)) return false;
  RenderModule* render = engine.module<RenderModule>();
  if (render) render->attach(&s.window.renderer());
  // The page's frames wait for the display (requestAnimationFrame), like vsync.
  s.window.renderer().setOptions(s.settings.graphics, true);

  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) log::warn(std::string("no gamepads: ") + SDL_GetError());
  s.keys = std::make_unique<InputMapper>(engine.input(), s.settings.bindings);
  // The settings screen: volumes and keys apply at once; the page, not the game, sizes the
  // canvas, so window size, full screen and vsync are kept in the file only.
  std::vector<std::string> gameActions;
  for (const auto& [name, binding] : Bindings::fromFile(Bindings{}, o.content / "input.json").buttons) {
    if (!binding.keys.empty() || !binding.gamepad.empty()) gameActions.push_back(name);
  }
  s.bridge = std::make_unique<SettingsBridge>(s.settings, s.settingsFile, gameActions);
  s.bridge->apply = [](const Settings& st) {
    applyVolumes(*session->engine, st);
    session->window.renderer().setOptions(st.graphics, true);
    session->keys->setBindings(st.bindings);
    session->settingsChanged = true;
  };
  syncSize(s);
  followPageSize(s);

  const std::string sceneName = o.scene.empty() ? engine.firstScene() : o.scene;
  if (!engine.loadScene(sceneName, &error)) return false;
  // First run: the settings file is written with what the player may later edit.
  if (!std::filesystem::exists(s.settingsFile)) {
    s.settings.save(s.settingsFile);
    syncSavesToStorage();
  }

  if (DesktopModule* desk = engine.module<DesktopModule>()) desk->pump = [] { handleEvents(*session); };
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
  s.last = emscripten_get_now();
  // 0 fps: the browser's animation frames drive the loop (paced to the display, paused by the
  // browser for a hidden tab).
  emscripten_set_main_loop_arg(frame, nullptr, 0, 0);
  return true;
}

}  // namespace eng
