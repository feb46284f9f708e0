#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/ui/TextMesh.h"
#include "engine/ui/UiMath.h"

// A floating label from the pool's "Popup" kind: rises, faces the camera, fades, returns itself.
class InGamePopup : public eng::Component {
 public:
  eng::Ref<eng::TextMesh> text;
  float TTL = 1.5f;
  float speed = 2;
  float fade_time = 1;
  eng::Color color{1, 1, 1, 1};
  float special_ttl = 0;

  void Show(eng::vec3 point, eng::Color col, const std::string& val, float ttl);
  eng::Routine cr_Flash();

  // Takes a popup from the pool's "Popup" kind and shows it; null (logged) when the pool or
  // its popups are missing, so callers that move the popup afterwards must check.
  static InGamePopup* ShowFromPool(eng::vec3 point, eng::Color col, const std::string& val, float ttl);

 private:
  void FaceCamera();
  void MakeRoom();           // above the labels already floating where it shows
  void KeepClearOfMessages();
  static std::vector<eng::ScreenRect>& scratchAreas();

  eng::vec3 shift_{0, 0, 0};  // drawn this far from where it floats, out of a message's way
};
