// The on-screen stick's rule lives with the widget, in engine/ui/JoystickMath.h (header only);
// this unit only keeps the desktop input library building it on its own.
#include "engine/ui/JoystickMath.h"
