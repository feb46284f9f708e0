#pragma once
// Turning world-space labels and bars towards the player's camera, about the vertical only.
#include "engine/core/Math.h"

namespace eng {
class Component;
class Transform;
}  // namespace eng

// The transform of the player's camera; null when the scene has no player or camera. Logged
// once per kind of `who`, naming its object, so a frame loop does not flood the log.
eng::Transform* PlayerCameraTransform(const eng::Component& who);

// Heading-only rotation whose +Z points from `from` towards `to` (or away with `away`). False
// when `to` is straight above or below: any heading is as good, so keep the old one.
bool HeadingTowards(eng::vec3 from, eng::vec3 to, bool away, eng::quat& out);
