#pragma once
// Turns SDL events into eng::Input state through a Bindings table: keyboard, mouse, game
// controllers (hot-plugged) and every finger on a touch screen (Input makes the first one the
// pointer). Each device writes its own axis source ("keyboard",
// "mouse", "gamepad#<id>") so one at rest never cancels another that is held. The stick's dead
// zone is Input's (Input::axis); the mapper passes the raw reading. The mouse's movement in a
// frame is the pair of axes "Mouse X" / "Mouse Y" (read them raw: a small move is no drift).
// Main thread only.
#include <SDL2/SDL.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/desktop/Bindings.h"

namespace eng {

class Input;

// Opens and closes real controllers; tests put a fake in its place.
class ControllerPort {
 public:
  virtual ~ControllerPort() = default;
  // Opens the controller at a device index; returns its instance id, or -1 with a reason.
  virtual int open(int deviceIndex, std::string& why) = 0;
  virtual void close(int instanceId) = 0;
};

// Through SDL_GameControllerOpen; needs SDL_INIT_GAMECONTROLLER.
class SdlControllerPort : public ControllerPort {
 public:
  ~SdlControllerPort() override;
  int open(int deviceIndex, std::string& why) override;
  void close(int instanceId) override;

 private:
  std::map<int, SDL_GameController*> open_;
};

// Tells `input` what each button's first key and pad control read as ("J", "X"; a button on the
// mouse alone "Right mouse") and each axis direction's ("Horizontal-": "A", "Left stick"), for
// on-screen labels. The mapper does it for its bindings; a run without one (a screenshot) calls
// it itself.
void publishButtonHints(Input& input, const Bindings& bindings);

class InputMapper {
 public:
  static constexpr float kWheelStep = 0.1f;  // "Mouse ScrollWheel" per notch
  // "Mouse X" / "Mouse Y" per pixel moved (right and up positive); Input clamps an axis to
  // [-1, 1], so this keeps a quick 50-pixel flick in one frame whole.
  static constexpr float kMouseStep = 0.02f;

  InputMapper(Input& input, Bindings bindings, std::unique_ptr<ControllerPort> port = nullptr);
  ~InputMapper();

  // Call at the start of each frame, after Input::beginFrame and before this frame's events:
  // the wheel and mouse movement axes hold only what happened during one frame.
  void beginFrame();
  void handle(const SDL_Event& e);

  // Replaces the table; everything held is released first so nothing sticks.
  void setBindings(Bindings bindings);
  const Bindings& bindings() const { return bindings_; }

  // Window size in the units SDL reports mouse positions in; touch coordinates (0..1) are
  // scaled by it. Window resize events update it too.
  void setWindowSize(int width, int height);
  // Window points to UI screen units (drawable size / window size on a high-density screen);
  // applied to mouse and touch positions. Not finite or <= 0 is ignored.
  void setPointScale(float scale);
  glm::vec2 mousePosition() const { return mouse_; }
  // Instance ids of the controllers now open, in the order they arrived.
  const std::vector<int>& controllers() const { return controllers_; }

  // Releases every button and zeroes every axis this mapper drives (focus loss, rebinding).
  void releaseAll();

  // Loads extra controller mappings from the file named by SDL_GAMECONTROLLERCONFIG_FILE, when
  // set. Returns the number added, 0 when unset, -1 (and a log line) when the file is bad.
  static int addMappingsFromEnvironment();

 private:
  enum class Device { Key, Mouse, Pad };
  struct Control {
    Device device;
    int code;      // scancode, mouse button, controller button
    int instance;  // controller instance id; 0 otherwise
    auto operator<=>(const Control&) const = default;
  };
  struct AxisKeys {
    std::string axis;
    std::vector<SDL_Scancode> negative, positive;
  };
  struct PadAxis {
    std::string axis;
    SDL_GameControllerAxis control;
    bool invert;
  };

  void resolve();
  void press(const Control& c, bool down);
  void refreshKeyAxes();
  void openController(int deviceIndex);
  void removeController(int instance);
  void touch(const SDL_TouchFingerEvent& f, Uint32 type);
  static std::string padSource(int instance);

  Input& input_;
  Bindings bindings_;
  std::unique_ptr<ControllerPort> port_;
  // Resolved once per table: control -> the actions it drives.
  std::map<Control, std::vector<std::string>> actionsOf_;
  std::vector<AxisKeys> keyAxes_;
  std::vector<PadAxis> padAxes_;
  std::set<Control> held_;
  std::map<std::string, int, std::less<>> holders_;  // action -> controls holding it
  std::vector<int> controllers_;
  float wheel_ = 0.0f;
  bool wheelSet_ = false;
  glm::vec2 mouseDelta_{0.0f};  // this frame's movement, in axis units
  bool deltaSet_ = false;
  glm::vec2 mouse_{0.0f};
  glm::vec2 window_{1280.0f, 720.0f};
  float pointScale_ = 1.0f;
  std::vector<SDL_FingerID> fingers_;  // down now, in the order they touched
  bool mouseHeld_ = false;
};

}  // namespace eng
