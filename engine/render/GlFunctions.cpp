/*
 * Defines the GL function pointers as null, then looks each one up by name, going on through the
 * list after a miss.
 */
#include "engine/render/GlFunctions.h"

namespace eng::gl {

#define TIDEMAW_GL_DEFINE(type, name) type name = nullptr;
TIDEMAW_GL_FUNCTIONS(TIDEMAW_GL_DEFINE)
#undef TIDEMAW_GL_DEFINE

bool load(ProcGetter get, const char** missing) {
  bool ok = true;
// `ok` is still true only at the first miss, so later ones leave `missing` alone.
#define TIDEMAW_GL_LOAD(type, name)                                 \
  name = reinterpret_cast<type>(get("gl" #name));                   \
  if (!name && ok) {                                                \
    ok = false;                                                     \
    if (missing) *missing = "gl" #name;                             \
  }
  TIDEMAW_GL_FUNCTIONS(TIDEMAW_GL_LOAD)
#undef TIDEMAW_GL_LOAD
  return ok;
}

}  // namespace eng::gl
