#pragma once
// An SDL window with a GL context (3.3 core, else GLES 3.0) and a Renderer on it.
#include <memory>
#include <string>

#include "engine/render/Renderer.h"

struct SDL_Window;

namespace eng {

struct WindowOptions {
  std::string title = "Tidemaw";
  int width = 1280, height = 720;  // in screen points
  bool fullscreen = false;
  bool vsync = true;
  bool hidden = false;  // screenshots and tests: no window on the desktop
  bool glesOnly = false;  // the browser: WebGL 2 is GLES 3.0, there is no desktop GL to try
};

class GlWindow {
 public:
  GlWindow() = default;
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  // False with the reason in `error` (no video device, no GL context, a missing GL entry).
  bool open(const WindowOptions& options, std::string& error);
  SDL_Window* window() const { return window_; }
  Renderer& renderer() { return *renderer_; }
  bool gles() const { return gles_; }

  // The window's size in points and its drawable size in pixels (larger on HiDPI screens).
  void sizes(int& pointsW, int& pointsH, int& pixelsW, int& pixelsH) const;
  bool fullscreen() const;
  void setFullscreen(bool on);
  void swap();

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool gles_ = false;
  bool sdlStarted_ = false;
  std::unique_ptr<Renderer> renderer_;
};

}  // namespace eng
