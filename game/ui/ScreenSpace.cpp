/*
 * Projects a world point into UI pixels through the player's camera, and works out how far down a
 * label there must go to clear a rectangle. ProjectToScreen fills the ScreenPoint that PushBelow
 * takes.
 */
#include "game/ui/ScreenSpace.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/UiModule.h"
#include "engine/view/Camera.h"
#include "game/player/PlayerController.h"

bool ProjectToScreen(eng::vec3 world, ScreenPoint& out) {
  const PlayerController* p = PlayerController::Instance();
  const eng::Camera* cam = p ? p->camera.get() : nullptr;
  const eng::UiModule* ui = eng::UiModule::current();
  if (!cam || !ui) return false;
  const eng::vec2 screen = ui->screenSize();
  const eng::Transform& t = cam->transform();
  const eng::vec3 d = world - t.position();
  const float z = glm::dot(d, t.forward());
  // The pixel scale divides by this depth, so points behind the camera or nearer than 0.05 stop
  // here, with out left as it was.
  if (z < 0.05f || screen.y <= 0) return false;
  const float halfHeight = z * std::tan(glm::radians(cam->fov) * 0.5f);  // metres from the middle to the top edge
  out.pixelsPerMetre = screen.y * 0.5f / halfHeight;
  // The camera looks along +Z with +Y up, so the viewer's right is its -X.
  out.at = {screen.x * 0.5f - glm::dot(d, t.right()) * out.pixelsPerMetre, screen.y * 0.5f - glm::dot(d, t.up()) * out.pixelsPerMetre};
  return true;
}

float PushBelow(const ScreenPoint& point, eng::vec2 halfSize, const eng::ScreenRect& keepOut, float margin) {
  if (keepOut.w <= 0 || keepOut.h <= 0) return 0;
  const bool across = point.at.x + halfSize.x > keepOut.x && point.at.x - halfSize.x < keepOut.x + keepOut.w;
  const float bottom = keepOut.y + keepOut.h + margin;
  const bool meets = point.at.y + halfSize.y > keepOut.y - margin && point.at.y - halfSize.y < bottom;
  // With keepOut.y 100, height 50 and margin 10, bottom is 160; a label at y 150 with half height
  // 20 has its top at 130, so it moves down 30.
  return across && meets ? bottom - (point.at.y - halfSize.y) : 0;
}
