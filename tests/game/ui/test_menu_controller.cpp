// The level menu's controller: which mission buttons it unlocks and how it styles them, the
// mission a button starts, and forgetting the saved progress.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Simulation.h"
#include "engine/core/Time.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/ui/MenuController.h"
#include "tests/game/ui/SceneRun.h"

namespace {

const std::filesystem::path kData = std::filesystem::path(__FILE__).parent_path() / "data";
const std::filesystem::path kContent = TIDEMAW_CONTENT_DIR;

// Sixteen locked buttons, all in lvl_buttons, with the sprite sheet the fixture names.
struct MenuScene {
  test::LogCapture logs;
  test::TempDir content;
  std::unique_ptr<eng::Simulation> sim;
  MenuController* menu = nullptr;
  explicit MenuScene(bool openAll = false) {
    StaticData::ResetRunState();
    for (const char* f : {"sprites/ui.json", "sprites/ui.png"}) {
      std::filesystem::create_directories(content.path() / "sprites");
      std::filesystem::copy_file(kContent / f, content.path() / f);
    }
    content.write("scenes/f1_menu.json", f1::SceneRun::read(kData / "f1_menu.json"));
    eng::SimulationOptions o;
    o.content = content.path();
    sim = std::make_unique<eng::Simulation>(o);
    std::string error;
    EXPECT_TRUE(sim->load("f1_menu", &error)) << error;
    menu = sim->component<MenuController>("Menu");
    if (menu) menu->openAllLevels = openAll;
    logs.clear();  // start-up notes of a fresh store
  }
  ~MenuScene() { StaticData::ResetRunState(); }
  // "C" completed, "O" open, "-" untouched (locked, the scene's look), per button.
  std::string looks() const {
    std::string out;
    for (int i = 0; i < 16; ++i) {
      auto* b = sim->component<eng::Button>("Canvas/B" + std::to_string(i));
      const std::string sprite = b->gameObject()->getComponent<eng::Image>()->sprite.name;
      const char look = sprite == "ui/panel" ? 'O' : b->interactable ? 'C' : '-';
      // A button made playable must look it, and a locked one must keep the scene's look.
      EXPECT_EQ(b->interactable, look != '-') << "button " << i;
      if (look == 'C') EXPECT_EQ(sprite, "ui/disc");
      out += look;
    }
    return out;
  }
};

TEST(MenuController, UnlocksAndStylesTheButtonsUpToTheHighestOpenMission) {
  struct Case {
    const char* what;
    int highest;
    bool openAll;
    const char* want;  // buttons 0..15; the sixteenth is never touched
  };
  const Case cases[] = {
      {"fresh progress", 1, false, "O---------------"},
      {"highest 4", 4, false, "CCCO------------"},
      {"every mission won", 15, false, "CCCCCCCCCCCCCCO-"},
      {"openAllLevels with highest 4", 4, true, "CCCOCCCCCCCCCCC-"},
      {"openAllLevels, fresh", 1, true, "OCCCCCCCCCCCCCC-"},
      // A highest level outside 1..15 in memory (the store's value is clamped on load).
      {"highest 20", 20, false, "CCCCCCCCCCCCCCO-"},
      {"highest 20, openAllLevels", 20, true, "CCCCCCCCCCCCCCO-"},
      {"highest 0", 0, false, "O---------------"},
      {"highest -3", -3, false, "O---------------"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuScene s(c.openAll);
    ASSERT_NE(s.menu, nullptr);
    EXPECT_TRUE(StaticData::loaded) << "the menu loads the saved progress when it is created";
    StaticData::HigestLevel = c.highest;
    ASSERT_TRUE(s.menu->callMethod("OpenLevels"));
    EXPECT_EQ(s.looks(), c.want);
    EXPECT_EQ(s.logs.lines().size(), 0u) << s.logs.joined();
  }
}

TEST(MenuController, ALevelButtonStartsItsMissionWithoutSavingIt) {
  MenuScene s;
  ASSERT_NE(s.menu, nullptr);
  eng::Time::setTimeScale(0);
  for (int bad : {0, 16, -1}) {
    ASSERT_TRUE(s.menu->callMethod("LoadLevel", bad));
    s.sim->step(1);
    EXPECT_EQ(s.sim->scene().name(), "f1_menu") << bad;
  }
  int refused = 0;
  for (const auto& l : s.logs.lines()) refused += l.find("is no mission of the menu") != std::string::npos;
  EXPECT_EQ(refused, 3);
  EXPECT_EQ(StaticData::MissionLevel, 1);
  s.content.write("scenes/Zividav Azorazi.json", R"({"objects": []})");
  ASSERT_TRUE(s.menu->callMethod("LoadLevel", 7));
  EXPECT_EQ(StaticData::MissionLevel, 7);
  s.sim->step(1);
  EXPECT_EQ(s.sim->scene().name(), MainConroller::kPlayScene);
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
  EXPECT_FALSE(eng::prefs().hasKey("MissionLevel"));
}

TEST(MenuController, ClearDataForgetsProgressInTheStoreAndInMemory) {
  MenuScene s;
  ASSERT_NE(s.menu, nullptr);
  StaticData::HigestLevel = 6;
  StaticData::AddGold(500);  // saves
  ASSERT_TRUE(eng::prefs().hasKey("HigestLevel"));
  s.content.write("scenes/menu.json", R"({"objects": []})");
  ASSERT_TRUE(s.menu->callMethod("ClearData"));
  EXPECT_TRUE(eng::prefs().toJson().empty());
  EXPECT_EQ(StaticData::HigestLevel, 1);
  EXPECT_EQ(StaticData::GoldTotal, 0);
  // The next save writes first-start values, not the forgotten ones.
  StaticData::Save();
  EXPECT_EQ(eng::prefs().getInt("HigestLevel", 0), 1);
  s.sim->step(1);
  EXPECT_EQ(s.sim->scene().name(), MainConroller::kMenuScene) << "the menu comes again with the buttons locked";
}

}  // namespace
