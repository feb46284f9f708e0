#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

// The settings screen of the menu and the pause menu: the three volumes, full screen, vsync,
// window size, and the keyboard and pad control of each game action (press the new one;
// actions that share it are named). Every change is the front end's to apply and save at once.
class SettingsScreen : public eng::Component {
 public:
  eng::Ref<eng::Slider> master, effects, music;
  eng::Ref<eng::Text> master_value, effects_value, music_value;
  eng::Ref<eng::Text> fullscreen_label, vsync_label, resolution_label;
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
  void RebindKey(int row);
  void RebindPad(int row);

  void update() override;
  void Refresh();

 private:
  void rebind(int row, int device);
  std::string conflictText() const;
};
