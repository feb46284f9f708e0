#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

// The settings screen of the menu and the pause menu: the three volumes, full screen, vsync,
// window size, graphics quality, the 3D view's scale, and the keyboard and pad control of each
// game action (press the new one; actions that share it are named). Every change is the front
// end's to apply and save at once.
class SettingsScreen : public eng::Component {
 public:
  eng::Ref<eng::Slider> master, effects, music;
  eng::Ref<eng::Text> master_value, effects_value, music_value;
  eng::Ref<eng::Text> fullscreen_label, vsync_label, resolution_label;
  // One button each, pressed by SetQuality(index) / SetRenderScale(index); the chosen one shows
  // chosen_color, the others choice_color. A scale of 0 is the automatic one.
  std::vector<eng::Ref<eng::Image>> quality_choices;  // low, medium, high
  std::vector<eng::Ref<eng::Image>> scale_choices;
  std::vector<float> scale_steps;
  eng::Color choice_color{0.25f, 0.3f, 0.4f, 0.95f}, chosen_color{0.3f, 0.55f, 0.38f, 1};
  std::vector<eng::Ref<eng::GameObject>> rows;  // one per action: children "Name", "Key/Label", "Pad/Label"
  eng::Ref<eng::Text> status;                   // waiting for a press, or the conflicts
  eng::Ref<eng::GameObject> return_to;          // shown again on Close

  void Open();
  void Close();
  void SetMaster(float v);
  void SetEffects(float v);
  void SetMusic(float v);
  void ToggleFullscreen();
  void ToggleVsync();
  void NextResolution();
  void SetQuality(int level);
  void SetRenderScale(int step);
  void RebindKey(int row);
  void RebindPad(int row);

  void update() override;
  void Refresh();

 private:
  void rebind(int row, int device);
  std::string conflictText() const;
};
