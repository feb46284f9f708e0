#include "engine/desktop/GlWindow.h"

#include <SDL.h>

namespace eng {

namespace {
void* getProc(const char* name) { return SDL_GL_GetProcAddress(name); }
}  // namespace

GlWindow::~GlWindow() {
  renderer_.reset();  // its GL objects go while the context is current
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool GlWindow::open(const WindowOptions& o, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no video: ") + SDL_GetError();
    return false;
  }
  sdlStarted_ = true;
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
  // Desktop GL first; GLES 3.0 where only that is offered. Same shaders either way.
  // TIDEMAW_GLES=1 asks for GLES at once, to try that path on a desktop.
  const char* forceEs = SDL_getenv("TIDEMAW_GLES");
  const int first = o.glesOnly || (forceEs && forceEs[0] == '1') ? 1 : 0;
  for (int attempt = first; attempt < 2 && !context_; ++attempt) {
    const bool es = attempt == 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // No depth buffer: the renderer draws the 3D view into its own target with one, and
    // llvmpipe draws into a window without one on its faster 8-bit path.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    if (window_) SDL_DestroyWindow(window_);
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!window_) {
      error = std::string("no window: ") + SDL_GetError();
      continue;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) error = std::string("no GL context: ") + SDL_GetError();
    gles_ = es;
  }
  if (!context_) return false;
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  // Adaptive vsync where offered, else plain vsync; off when asked.
  if (!o.vsync) SDL_GL_SetSwapInterval(0);
  else if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  renderer_ = std::make_unique<Renderer>();
  if (!renderer_->init(getProc, gles_, error)) return false;
  int pw, ph, dw, dh;
  sizes(pw, ph, dw, dh);
  renderer_->setViewport(dw, dh);
  return true;
}

void GlWindow::sizes(int& pointsW, int& pointsH, int& pixelsW, int& pixelsH) const {
  SDL_GetWindowSize(window_, &pointsW, &pointsH);
  SDL_GL_GetDrawableSize(window_, &pixelsW, &pixelsH);
}

bool GlWindow::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

void GlWindow::setFullscreen(bool on) { SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); }

void GlWindow::swap() { SDL_GL_SwapWindow(window_); }

}  // namespace eng
