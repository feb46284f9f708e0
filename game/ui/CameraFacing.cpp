/*
 * Looks up the player's camera and computes a yaw-only rotation between two points, which the
 * caller applies.
 */
#include "game/ui/CameraFacing.h"

#include <cmath>
#include <set>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/player/PlayerController.h"

eng::Transform* PlayerCameraTransform(const eng::Component& who) {
  PlayerController* pc = PlayerController::Instance();
  eng::Camera* cam = pc ? pc->camera.get() : nullptr;
  if (cam) return &cam->transform();
  static std::set<std::string, std::less<>> warned;
  if (warned.insert(who.kindName()).second) {
    eng::log::warn(who.gameObject()->path() + ": " + who.kindName() + ": no player camera to face; left unturned");
  }
  return nullptr;
}

bool HeadingTowards(eng::vec3 from, eng::vec3 to, bool away, eng::quat& out) {
  eng::vec3 d = to - from;
  d.y = 0;
  // The negated test also rejects NaN; the limit is on squared length, so about 1e-6 units apart
  // horizontally.
  if (!(d.x * d.x + d.z * d.z > 1e-12f)) return false;
  if (away) d = -d;
  // Positive yaw turns +Z towards +X.
  const float yaw = std::atan2(d.x, d.z);
  // With d = (1, 0, 0), atan2(1, 0) is 90 degrees, turning +Z onto +X.
  out = glm::angleAxis(yaw, eng::vec3(0, 1, 0));
  return true;
}
