#include "engine/platform/WebModule.h"

#include <stdexcept>

#include "engine/core/Engine.h"

namespace eng {

WebModule::WebModule(Engine&) {}

// Early: a platform service with no dependence on the others.
TIDEMAW_MODULE(WebModule, 10);

Web& web() {
  auto* m = engine().module<WebModule>();
  if (!m) throw std::logic_error("the web module is not running");
  return m->web();
}

}  // namespace eng
