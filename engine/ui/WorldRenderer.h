#pragma once
// The base of things drawn in the 3D world in their object's XY plane (text meshes, sprite
// renderers): a colour with alpha, a sorting order among themselves, and optional turning
// to face the camera each frame (after the camera has moved). They read from the side their
// +Z points away from, so facing turns +Z away from the camera.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class WorldRenderer : public Component {
 public:
  Color color;
  int sortingOrder = 0;
  // Looked at as it comes live (up to the next ui hook); to turn it on later, setFaceCamera.
  bool faceCamera = false;
  bool keepUpright = true;  // facing turns about the vertical only

  void setFaceCamera(bool on);

  void prepare() override;  // makes room for it in the module's list
  void onEnable() override;
  void onDisable() override;

 protected:
  WorldRenderer() = default;

 private:
  friend class UiModule;
  std::size_t uiSlot_ = 0;  // where UiModule lists it while registered
  bool facingListed_ = false;  // in UiModule's list of renderers that face the camera
};

}  // namespace eng
