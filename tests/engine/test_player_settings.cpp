// The settings a game's settings screen changes: every real change announced once, values kept
// in range, rebinding one device's control, shared controls named.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/platform/PlayerSettings.h"

namespace {

using Volume = eng::PlayerSettings::Volume;

TEST(PlayerSettings, ChangesAreAnnouncedOnceAndKeptInRange) {
  // announced is the total of onChanged calls over the whole change, so a row with two setters can
  // expect 2. holds looks only at the final values.
  struct Case {
    const char* what;
    std::function<void(eng::PlayerSettings&)> change;
    int announced;
    std::function<bool(const eng::PlayerSettingsValues&)> holds;
  };
  // Rows that expect 0 also pin the starting values: master volume 1, vsync on, width 1280, render
  // scale 0 for automatic. The effects row goes to 0.5 first because 9 is cut to 1, and from a
  // volume already at 1 that would count as no change.
  const Case cases[] = {
      {"a volume", [](auto& p) { p.setVolume(Volume::music, 0.3f); }, 1, [](const auto& v) { return v.musicVolume == 0.3f; }},
      {"above 1 is 1", [](auto& p) { p.setVolume(Volume::effects, 0.5f); p.setVolume(Volume::effects, 9.f); }, 2,
       [](const auto& v) { return v.effectsVolume == 1.f; }},
      {"not a number is refused", [](auto& p) { p.setVolume(Volume::master, std::nanf("")); }, 0,
       [](const auto& v) { return v.masterVolume == 1.f; }},
      {"the same value is no change", [](auto& p) { p.setVsync(true); }, 0, [](const auto& v) { return v.vsync; }},
      {"a window too small is refused", [](auto& p) { p.setResolution(200, 100); }, 0,
       [](const auto& v) { return v.width == 1280; }},
      {"a window size", [](auto& p) { p.setResolution(2560, 1440); }, 1,
       [](const auto& v) { return v.width == 2560 && v.height == 1440; }},
      {"a graphics quality", [](auto& p) { p.setGraphicsQuality(eng::GraphicsQuality::low); }, 1,
       [](const auto& v) { return v.graphics.quality == eng::GraphicsQuality::low; }},
      {"a fixed render scale, then automatic", [](auto& p) { p.setRenderScale(0.75f); p.setRenderScale(0); }, 2,
       [](const auto& v) { return v.graphics.renderScale == 0; }},
      {"a render scale out of range is refused", [](auto& p) { p.setRenderScale(0.2f); p.setRenderScale(1.5f); p.setRenderScale(std::nanf("")); }, 0,
       [](const auto& v) { return v.graphics.renderScale == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each row, so every change starts from the defaults and no row depends on
    // the one before.
    eng::PlayerSettings p;
    int announced = 0;
    p.onChanged = [&](const eng::PlayerSettingsValues&) { ++announced; };
    c.change(p);
    EXPECT_EQ(announced, c.announced);
    EXPECT_TRUE(c.holds(p.values()));
  }
}

TEST(PlayerSettings, ARebindReplacesOneDevicesControlAndSharedOnesAreNamed) {
  eng::PlayerSettings p;
  eng::PlayerSettingsValues v;
  // Each action lists its name, its keyboard controls and then its gamepad controls. Attack
  // already holds "x" on the gamepad, which sets up the conflict below.
  v.actions = {{"Jump", {"Space"}, {"a"}}, {"Attack", {"J"}, {"x"}}, {"Dash", {"Left Shift"}, {"b"}}};
  p.reset(v);
  EXPECT_FALSE(p.offer(eng::BindDevice::keyboard, "K")) << "nothing waits";
  p.beginRebind("Nope", eng::BindDevice::keyboard);
  EXPECT_FALSE(p.rebinding()) << "no such action";
  p.beginRebind("Dash", eng::BindDevice::gamepad);
  // The refused press does not end the wait, as the gamepad press right after it is still
  // accepted.
  EXPECT_FALSE(p.offer(eng::BindDevice::keyboard, "K")) << "the other device's press is not taken";
  EXPECT_TRUE(p.offer(eng::BindDevice::gamepad, "x"));
  EXPECT_EQ(p.bindingText("Dash", eng::BindDevice::gamepad), "x");
  EXPECT_EQ(p.bindingText("Dash", eng::BindDevice::keyboard), "Left Shift") << "keys untouched";
  // Taking "x" does not remove it from Attack: both keep it, and conflicts names the other action
  // without listing Dash itself.
  EXPECT_EQ(p.conflicts("Dash", eng::BindDevice::gamepad), std::vector<std::string>{"Attack"});
  EXPECT_TRUE(p.conflicts("Dash", eng::BindDevice::keyboard).empty());
  const auto sizes = p.resolutions();
  EXPECT_NE(std::find(sizes.begin(), sizes.end(), std::pair<int, int>{1280, 720}), sizes.end());
  // Pairs compare by width first and then by height, so the list must run from narrow to wide.
  EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
}

}  // namespace
