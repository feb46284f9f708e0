#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

// Pans its object over the ground from the mouse at the screen edges and the keyboard axes,
// and moves it up and down with the mouse wheel.
class CameraController : public eng::Component {
 public:
  float verticalScrollArea = 10;    // pixels
  float horizontalScrollArea = 10;  // pixels
  float verticalScrollSpeed = 10;   // units per second
  float horizontalScrollSpeed = 10;
  bool ZoomEnabled = true;
  bool MoveEnabled = true;
  bool CombinedMovement = true;
  eng::vec2 _mousePos{0, 0};
  eng::vec3 _moveVector{0, 0, 0};
  float _xMove = 0, _yMove = 0, _zMove = 0;

  void EnableControls(bool enable);
  void MoveMe(float x, float y, float z);
  void update() override;
};
