// The end screens and the level menu at 1280 x 720 and 800 x 600: every text of them fits its
// box (by the headless measure, half the font size a character, wider than the real glyphs),
// every element lies on the screen, and the lose hint fits whatever it says.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Simulation.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/ui/LooseScrin.h"
#include "game/wildlife/MonoPull.h"
#include "tests/support/TestKinds.h"

namespace {

// One row of the table the first test walks: the scene to load, the objects to switch on and the
// subtree to measure. The walk skips whatever is inactive, so a panel that starts hidden must be
// listed in shown or it passes unmeasured.
struct Screen {
  const char* scene;
  std::vector<const char*> shown;  // switched on for the check, outermost first
  const char* root;                // the elements checked
};

class ScreenText : public ::testing::Test {
 protected:
  void SetUp() override { StaticData::ResetRunState(); }
  void TearDown() override {
    sim.reset();
    StaticData::ResetRunState();
  }
  void load(const char* scene) {
    // Destroyed before its successor is built, so two simulations never exist at once; the
    // assignment below alone would construct the new one first.
    sim.reset();
    eng::SimulationOptions o;
    o.content = TIDEMAW_CONTENT_DIR;
    sim = std::make_unique<eng::Simulation>(o);
    std::string error;
    ASSERT_TRUE(sim->load(scene, &error)) << error;
  }
  eng::UiModule& ui() const { return *sim->engine().module<eng::UiModule>(); }

  // Texts within their boxes, elements within the screen, under `root`.
  void check(eng::GameObject* go, const std::string& size) {
    // A hidden object ends the walk here, so its whole subtree is left out too.
    if (!go->activeInHierarchy()) return;
    eng::UiFrame f;
    // An object without a frame is not measured itself, but its children still are.
    if (ui().frameOf(go, f)) {
      const eng::ScreenRect r = f.bounds();
      const eng::vec2 screen = ui().screenSize();
      // Half a pixel of slack absorbs rounding: on a 1280 wide screen a right edge at 1280.4
      // passes and one at 1280.6 is reported.
      if (r.x < -0.5f || r.y < -0.5f || r.x + r.w > screen.x + 0.5f || r.y + r.h > screen.y + 0.5f)
        faults.push_back(size + " " + go->path() + " leaves the screen");
      if (auto* t = go->getComponent<eng::Text>()) fits(go->path(), t->text, float(t->fontSize), f.size(), size);
    }
    for (const auto& c : go->children()) check(c.get(), size);
  }
  void fits(const std::string& where, const std::string& text, float fontSize, eng::vec2 box, const std::string& size) {
    // "Continue: mission 15" has 20 characters, so at font size 30 it needs 300 of width: a box of
    // 299.6 passes, one of 299 is a fault.
    const eng::vec2 need = eng::measureText(text, fontSize);
    if (need.x > box.x + 0.5f || need.y > box.y + 0.5f)
      faults.push_back(size + " " + where + ": \"" + text + "\" needs " + std::to_string(int(need.x)) + " x " +
                       std::to_string(int(need.y)) + " in " + std::to_string(int(box.x)) + " x " + std::to_string(int(box.y)));
  }
  // Faults are collected and asserted once at the end, so one run names every misfit instead of
  // stopping at the first.
  std::string report() const {
    std::string s;
    for (const auto& f : faults) s += "\n  " + f;
    return s;
  }

  test::LogCapture logs;
  std::unique_ptr<eng::Simulation> sim;
  std::vector<std::string> faults;
};

// The last row switches on two panels because the inner one is active in the hierarchy only while
// the outer one is.
const Screen kScreens[] = {
    {MainConroller::kPlayScene, {"HUD/WinScreen"}, "HUD/WinScreen"},
    {MainConroller::kPlayScene, {"HUD/LoseScreen"}, "HUD/LoseScreen"},
    {MainConroller::kMenuScene, {}, "Canvas"},
    {MainConroller::kMenuScene, {"Canvas/Levels/Panel"}, "Canvas/Levels"},
    {MainConroller::kMenuScene, {"Canvas/Levels/Panel", "Canvas/Levels/Panel/Confirm/Panel"}, "Canvas/Levels/Panel/Confirm"},
};

TEST_F(ScreenText, TextsFitTheirBoxesAndBoxesTheScreen) {
  for (const eng::vec2 size : {eng::vec2(1280, 720), eng::vec2(800, 600)}) {
    const std::string name = std::to_string(int(size.x)) + "x" + std::to_string(int(size.y));
    for (const Screen& s : kScreens) {
      load(s.scene);
      // Set after each load, since every load makes a new simulation with its own UI module.
      ui().setScreenSize(size);
      for (const char* path : s.shown) sim->find(path)->setActive(true);
      // The longest figures the screens show.
      if (auto* amount = sim->component<eng::Text>("HUD/WinScreen/Panel/Gold/Amount")) amount->SetText("99999");
      if (auto* label = sim->component<eng::Text>("Canvas/Buttons/Continue/Label")) label->SetText("Continue: mission 15");
      eng::GameObject* root = sim->find(s.root);
      // check() dereferences its argument, so a root path that no longer exists has to end the
      // test here.
      ASSERT_NE(root, nullptr) << s.root;
      check(root, name);
    }
  }
  EXPECT_TRUE(faults.empty()) << report();
}

TEST_F(ScreenText, EveryLoseHintFitsItsLine) {
  load(MainConroller::kPlayScene);
  auto* lose = sim->component<LooseScrin>("HUD/LoseScreen");
  ASSERT_NE(lose, nullptr);
  sim->find("HUD/LoseScreen")->setActive(true);
  eng::UiFrame f;
  ASSERT_TRUE(ui().frameOf(lose->hint->gameObject(), f));
  std::vector<std::string> hints = {lose->hunger_hint, lose->thirst_hint, lose->needs_hint};
  // The killer's kind as every pooled animal would read.
  auto* pool = sim->scene().findComponent<MonoPull>(true);
  ASSERT_NE(pool, nullptr);
  for (const auto& kind : pool->gameObject()->children()) {
    std::string text = lose->killed_hint;
    // 8 is the length of "{animal}". The hint must contain that placeholder: without it find
    // returns npos and replace throws.
    text.replace(text.find("{animal}"), 8, LooseScrin::AnimalName(kind->name()));
    hints.push_back(text);
  }
  // No screen size is set in this test, hence the label. All hints are measured against the one
  // frame taken above.
  for (const auto& h : hints) fits("HUD/LoseScreen/Hint", h, float(lose->hint->fontSize), f.size(), "any size");
  EXPECT_TRUE(faults.empty()) << report();
}

}  // namespace
