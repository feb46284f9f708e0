#include "engine/desktop/DesktopModule.h"

namespace eng {

// Before every other module: they read the input this pump writes.
TIDEMAW_MODULE(DesktopModule, 1);

}  // namespace eng
