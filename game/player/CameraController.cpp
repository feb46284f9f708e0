/*
 * Turns the pointer position, the axes and the wheel into one move per frame. update sets the
 * three direction factors afresh, and MoveMe scales them by the scroll speeds and the frame time
 * before shifting the object. MoveEnabled governs x and z, ZoomEnabled governs y, and
 * CombinedMovement only decides how keys and edge panning mix.
 */
#include "game/player/CameraController.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/ui/UiModule.h"

TIDEMAW_COMPONENT(CameraController) {
  d.field("verticalScrollArea", &CameraController::verticalScrollArea);
  d.field("horizontalScrollArea", &CameraController::horizontalScrollArea);
  d.field("verticalScrollSpeed", &CameraController::verticalScrollSpeed);
  d.field("horizontalScrollSpeed", &CameraController::horizontalScrollSpeed);
  d.field("ZoomEnabled", &CameraController::ZoomEnabled);
  d.field("MoveEnabled", &CameraController::MoveEnabled);
  d.field("CombinedMovement", &CameraController::CombinedMovement);
  d.field("_mousePos", &CameraController::_mousePos);
  d.field("_moveVector", &CameraController::_moveVector);
  d.field("_xMove", &CameraController::_xMove);
  d.field("_yMove", &CameraController::_yMove);
  d.field("_zMove", &CameraController::_zMove);
  d.method("EnableControls", &CameraController::EnableControls);
}

void CameraController::EnableControls(bool enable) {
  ZoomEnabled = enable;
  MoveEnabled = enable;
  CombinedMovement = enable;
}

void CameraController::MoveMe(float x, float y, float z) {
  _moveVector = eng::vec3(x * horizontalScrollSpeed, y * verticalScrollSpeed, z * horizontalScrollSpeed) *
                eng::Time::deltaTime();
  // World space keeps the pan level however the object is tilted. At speed 10 and a 0.02 s frame,
  // a factor of 1 moves it 0.2 units.
  transform().translate(_moveVector, eng::Space::World);
}

void CameraController::update() {
  const eng::Input& in = eng::input();
  const eng::UiModule* ui = eng::UiModule::current();
  const eng::vec2 screen = ui ? ui->screenSize() : eng::vec2(eng::UiModule::kDefaultWidth, eng::UiModule::kDefaultHeight);
  // The pointer counts from the top; the bands count from the bottom, as "down" pans back.
  const eng::vec2 p = in.pointerPosition();
  // On a screen 600 high, a pointer at 595 from the top becomes 5, which falls in the lower band
  // of 10.
  _mousePos = {p.x, screen.y - p.y};

  // A switch that is off clears every factor it owns, so nothing old keeps drifting.
  if (MoveEnabled) {
    // With width 800 and a band of 10, x below 10 pans left and x from 790 up pans right. A
    // position beyond the edge still counts as in the band.
    _xMove = _mousePos.x < horizontalScrollArea ? -1.0f : _mousePos.x >= screen.x - horizontalScrollArea ? 1.0f : 0.0f;
    _zMove = _mousePos.y < verticalScrollArea ? -1.0f : _mousePos.y >= screen.y - verticalScrollArea ? 1.0f : 0.0f;
    const float h = in.axis("Horizontal");
    const float v = in.axis("Vertical");
    // Combined, a key pushed fully with the edge pan gives 2, twice the speed, and one pushed
    // against it gives 0. Otherwise a key that is pressed replaces the edge pan.
    if (h != 0) _xMove = CombinedMovement ? _xMove + h : h;
    if (v != 0) _zMove = CombinedMovement ? _zMove + v : v;
  } else {
    _xMove = 0;
    _zMove = 0;
  }

  if (ZoomEnabled) {
    // Wheel notches are small (0.1): read without the stick dead zone.
    const float w = in.axisRaw("Mouse ScrollWheel");
    // Only the wheel's sign counts, so a big turn moves no faster than a small one; a positive
    // reading lowers the object.
    _yMove = w < 0 ? 1.0f : w > 0 ? -1.0f : 0.0f;
  } else {
    _yMove = 0;
  }

  MoveMe(_xMove, _yMove, _zMove);
}
