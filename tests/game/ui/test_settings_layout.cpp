// The settings screen at the window sizes players use, in the pause menu and the menu scene:
// every label on screen, none over another, none wider than its box (as the headless measure
// goes), with every row filled (eight actions, long pad names, a long conflict line).
#include <string>
#include <vector>

#include "engine/platform/PlayerSettings.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/UiRect.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/SettingsScreen.h"
#include "tests/game/ui/PlayRun.h"

namespace {

using hudtest::PlayRun;

// Fills the settings screen with long content, opens it in both scenes at four window sizes and
// checks the box of each label drawn. The crowded values go into the shared player settings before
// the run starts, and a pending rebind adds the status line. After two steps labelsUnder collects
// the labels from the draw list, and overlap compares them pair by pair. The settings are reset at
// the end of each pass so that the next one starts clean.
eng::PlayerSettingsValues crowdedSettings() {
  eng::PlayerSettingsValues v;
  v.width = 3840;
  v.height = 2160;
  const char* names[] = {"Ally", "Attack", "Dash", "Eat", "Jump", "Menu", "Pause", "Orbit"};
  for (const char* n : names) v.actions.push_back({n, {"Left Shift"}, {"rightshoulder"}});
  return v;
}

// box is in screen pixels and is compared with the window size. width and room are both in canvas
// units, so they may be compared with each other but not with box.
struct Label {
  std::string path, text;
  eng::ScreenRect box;
  float width = 0, room = 0;  // measured, and the box's, in canvas units
};

// Reads the draw list rather than the object tree, so only text that is really drawn counts.
// Graphics that are not text, and empty texts, are skipped.
std::vector<Label> labelsUnder(eng::UiModule& ui, const eng::GameObject* root) {
  std::vector<Label> out;
  for (const eng::UiDrawItem& item : ui.drawList()) {
    const auto* text = dynamic_cast<const eng::Text*>(item.graphic.get());
    if (!text || text->text.empty()) continue;
    bool under = false;
    // Climbs from the text's own object to the top and stops at the first match, so a text on root
    // itself counts too.
    for (const eng::GameObject* p = text->gameObject(); p && !under; p = p->parent()) under = p == root;
    const auto* rect = text->getComponent<eng::UiRect>();
    if (under && rect) out.push_back({text->gameObject()->path(), text->text, item.frame.bounds(), text->preferredSize().x, rect->size().x});
  }
  return out;
}

// Boxes overlap only when they cross by more than half a pixel on both axes. A box ending at x 100
// and one starting at 99.6 pass as neighbours, while a start at 99 counts as an overlap.
bool overlap(const eng::ScreenRect& a, const eng::ScreenRect& b) {
  constexpr float kSlack = 0.5f;
  return a.x + a.w > b.x + kSlack && b.x + b.w > a.x + kSlack && a.y + a.h > b.y + kSlack && b.y + b.h > a.y + kSlack;
}

TEST(SettingsLayout, EveryLabelOnScreenAndNoneOverAnotherAtEachSize) {
  struct Case {
    const char* scene;
    const char* screen;
  };
  const Case cases[] = {{MainConroller::kPlayScene, "HUD/PauseScreen/Panel/Settings"}, {MainConroller::kMenuScene, "Canvas/Settings"}};
  for (const Case& c : cases) {
    for (eng::vec2 size : {eng::vec2(1280, 720), eng::vec2(800, 600), eng::vec2(1024, 768), eng::vec2(2560, 1440)}) {
      SCOPED_TRACE(std::string(c.scene) + " at " + std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
      eng::playerSettings().reset(crowdedSettings());
      PlayRun run;
      ASSERT_TRUE(run.ok) << run.error;
      // The run starts in the play scene, so only the menu case loads another. The UI module and
      // the screen are looked up after that, never before the change of scene.
      if (std::string(c.scene) != MainConroller::kPlayScene) ASSERT_TRUE(run.sim->load(c.scene));
      auto* ui = eng::UiModule::current();
      ui->setScreenSize(size);
      auto* screen = run.get<SettingsScreen>(c.screen);
      // Only the play scene has the pause menu, so finding it picks the route: there the settings
      // open from the pause menu, in the menu scene they open directly.
      if (auto* pause = run.sim->component<PauseMenu>("HUD/PauseScreen")) {
        pause->Open();
        pause->Settings();
      } else {
        screen->Open();
      }
      eng::playerSettings().beginRebind("Attack", eng::BindDevice::gamepad);  // the longest status line
      run.sim->step(2);
      const std::vector<Label> labels = labelsUnder(*ui, screen->gameObject());
      // Without this an empty list would pass, as the loops below would have nothing to check.
      EXPECT_GE(labels.size(), 40u) << "the rows are drawn";
      for (size_t i = 0; i < labels.size(); ++i) {
        const Label& a = labels[i];
        EXPECT_TRUE(a.box.x >= 0 && a.box.y >= 0 && a.box.x + a.box.w <= size.x && a.box.y + a.box.h <= size.y)
            << a.path << " off the screen";
        EXPECT_LE(a.width, a.room) << a.path << " \"" << a.text << "\" is wider than its box";
        // Starting at i + 1 tests each pair once and never a label against itself.
        for (size_t j = i + 1; j < labels.size(); ++j) {
          EXPECT_FALSE(overlap(a.box, labels[j].box)) << a.path << " \"" << a.text << "\" over " << labels[j].path << " \"" << labels[j].text << "\"";
        }
      }
      // Also drops the rebind that is still waiting for a pad button.
      eng::playerSettings().reset({});
    }
  }
}

}  // namespace
