// The first-start tutorial on the real play scene, walked by scripted taps and presses: 17
// steps, the two that wait for their own control, Skip (also Escape), keyboard, completion
// stored; game time stands still until it ends.
#include <string>

#include "engine/platform/Prefs.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiClick.h"
#include "engine/ui/UiRect.h"
#include "game/player/PlayerController.h"
#include "game/ui/TutorialController.h"
#include "tests/game/ui/PlayRun.h"

namespace {

using hudtest::PlayRun;

// Walks the tutorial from its first step to its end by taps, clicks and key presses, checking what
// each step shows and what is stored afterwards. TutorialRun starts a play scene with no
// completion stored, so the tutorial opens by itself. Most steps advance on any tap, but steps 10
// and 15 lift a control above the overlay and wait for that control. A tap is followed by a sim
// step before the result is read, while press is used without one.
const std::string kTut = "HUD/Tutorial";
const eng::vec2 kEmpty{640, 200};  // open screen: only the overlay is there

// The second argument false means that completion is not stored. tut stays null if the scene
// failed to load, so tests check ok first.
struct TutorialRun : PlayRun {
  TutorialController* tut = nullptr;
  TutorialRun() : PlayRun({}, false) {
    if (ok) tut = get<TutorialController>(kTut);
  }
  void tapEmpty() { eng::ui::tap(*sim, kEmpty); }
  // A click on an object wherever it is in the tree now (a lifted control moves).
  eng::GameObject* clickObject(eng::GameObject* go) { return eng::ui::click(*sim, go->path()); }
  std::string shownMessage() { return get<eng::Text>(kTut + "/Popup/Message")->text; }
};

TEST(Tutorial, SeventeenStepsByTapsAndTheTwoControlsCompleteItAndStoreIt) {
  TutorialRun run;
  ASSERT_TRUE(run.ok) << run.error;
  ASSERT_NE(run.tut, nullptr);
  ASSERT_TRUE(run.shown(kTut)) << "a first start shows it";
  EXPECT_EQ(eng::Time::timeScale(), 0.f) << "game time stands still while a new player reads";
  PlayerController* player = PlayerController::Instance();
  // Kept so that the end can show that no hunger drained during all the steps.
  const int hunger = player->Stats()[StatType::hunger];
  auto* arrow = run.get<eng::UiRect>(kTut + "/Arrow");
  auto* popup = run.get<eng::UiRect>(kTut + "/Popup");
  eng::GameObject* icon = run.find("HUD/MenuButton");
  eng::GameObject* hud = run.find("HUD");
  eng::GameObject* upgradesTab = run.find("HUD/GameMenu/Window/Box/Tabs/Upgrades");
  // Taken before the icon is lifted, as putting it back must restore its place among its siblings
  // as well as its parent.
  const int iconIndex = icon->siblingIndex();
  const std::vector<std::string> messages = TutorialController::DefaultMessages();
  // Indexed by step: the arrow is hidden at steps 0, 13, 14 and 16. It must keep the same 17
  // entries as box below.
  const bool arrowShown[17] = {false, true, true, true, true, true, true, true, true,
                               true,  true, true, true, false, false, true, false};
  // An index into popup_positions for each step, where -1 stands for the popup at (0, 0). Steps 0
  // and 11 are the two with -1.
  const int box[17] = {-1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, -1, 1, 1, 1, 1, 1};

  for (int k = 0; k < 17; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(run.tut->step, k);
    EXPECT_EQ(run.shownMessage(), messages[size_t(k)]);
    EXPECT_EQ(run.shown(kTut + "/Arrow"), arrowShown[k]);
    if (arrowShown[k]) {
      const eng::vec3 v = run.tut->arrow_values[size_t(k)];
      EXPECT_EQ(arrow->anchoredPosition(), eng::vec2(v.x, v.y)) << "arrow_values[k] whole";
      // x and y of an arrow value are its position and z its turn in degrees. The angle reads back
      // between -180 and 180, so a stored 270 is expected as -90.
      EXPECT_NEAR(arrow->transform().localEulerAngles().z, v.z > 180 ? v.z - 360 : v.z, 1e-3f);
    }
    const eng::vec2 wantBox = box[k] < 0 ? eng::vec2(0, 0) : run.tut->popup_positions[size_t(box[k])];
    EXPECT_EQ(popup->anchoredPosition(), wantBox);

    if (k == 10 || k == 15) {
      // Step 10 waits for the menu icon and step 15 for the upgrades tab. Both objects were found
      // before the loop, because their paths change while they are lifted.
      eng::GameObject* control = k == 10 ? icon : upgradesTab;
      EXPECT_EQ(control->parent(), run.tut->gameObject()) << "lifted above the overlay";
      run.tapEmpty();
      EXPECT_EQ(run.tut->step, k) << "a tap elsewhere does not advance this step";
      ASSERT_NE(run.clickObject(control), nullptr);
      run.sim->step(1);
      // The same release reaches both the control and the tutorial, so it could be counted twice.
      // Exactly k + 1 rules that out.
      EXPECT_EQ(run.tut->step, k + 1) << "the release that pressed the control advances one step, not two";
      if (k == 10) {
        EXPECT_EQ(icon->parent(), hud) << "back where it was";
        EXPECT_EQ(icon->siblingIndex(), iconIndex);
        EXPECT_TRUE(run.shown("HUD/GameMenu/Window")) << "the icon also did its own work";
      } else {
        EXPECT_TRUE(run.shown("HUD/GameMenu/Window/Box/Upgrades"));
        EXPECT_EQ(upgradesTab->parent()->name(), "Tabs");
      }
    } else {
      run.tapEmpty();
      run.sim->step(1);
    }
    // Step 16 is left out because its tap ends the tutorial and lets time run again.
    if (k < 16) EXPECT_EQ(eng::Time::timeScale(), 0.f);
  }
  EXPECT_FALSE(run.shown(kTut));
  EXPECT_FALSE(run.shown(kTut + "/Overlay"));
  EXPECT_EQ(eng::Time::timeScale(), 1.f) << "the end lets the game run";
  EXPECT_EQ(player->Stats()[StatType::hunger], hunger) << "no need drained while it showed";
  EXPECT_TRUE(StaticData::TutorialCompleted);
  EXPECT_EQ(eng::prefs().getInt("TutorialCompleted", 0), 1);
  // A key that the tutorial itself has no use for, so finding it shows that the whole progress was
  // written.
  EXPECT_TRUE(eng::prefs().hasKey("WaterLevel")) << "stored together with all progress";
}

TEST(Tutorial, SkipOrEscapeLeavesAtAnyStepAndStoresCompletion) {
  struct Case {
    const char* what;
    int at;          // taps before leaving (step 10 waits for the crocodile icon)
    bool escape;
  };
  // Ten taps lead to step 10, where the icon has been lifted out of its place. Leaving there tests
  // that it is put back even though it was never pressed.
  const Case cases[] = {{"Skip on the first step", 0, false}, {"Escape on step 3", 3, true},
                        {"Escape while the icon is lifted", 10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TutorialRun run;
    ASSERT_TRUE(run.ok) << run.error;
    eng::GameObject* icon = run.find("HUD/MenuButton");
    const int iconIndex = icon->siblingIndex();
    for (int i = 0; i < c.at; ++i) {
      run.tapEmpty();
      run.sim->step(1);
    }
    ASSERT_EQ(run.tut->step, c.at);
    if (c.escape) run.press("Cancel");
    else ASSERT_NE(eng::ui::click(*run.sim, kTut + "/Skip"), nullptr);
    run.sim->step(1);
    EXPECT_FALSE(run.shown(kTut));
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
    EXPECT_EQ(eng::prefs().getInt("TutorialCompleted", 0), 1);
    EXPECT_EQ(icon->parent(), run.find("HUD")) << "a lifted control goes home";
    EXPECT_EQ(icon->siblingIndex(), iconIndex);
    // Cancel also closes menus and Menu opens them, so this checks that the one press was used up
    // by the tutorial.
    EXPECT_FALSE(run.shown("HUD/GameMenu/Window")) << "Escape left the tutorial, nothing else";
  }
}

TEST(Tutorial, EnterAdvancesAndPressesTheControlAStepWaitsFor) {
  TutorialRun run;
  ASSERT_TRUE(run.ok) << run.error;
  // Ten presses take steps 0 to 9. The eleventh meets the step that waits for the icon and has to
  // press it instead of just advancing.
  for (int k = 0; k < 10; ++k) run.press("Submit");
  ASSERT_EQ(run.tut->step, 10);
  run.press("Submit");  // the crocodile icon's step: Enter presses the icon
  EXPECT_EQ(run.tut->step, 11);
  EXPECT_TRUE(run.shown("HUD/GameMenu/Window"));
  // Four presses take steps 11 to 14. The next one presses the lifted upgrades tab at step 15, and
  // the last one ends the tutorial from step 16.
  for (int k = 11; k < 15; ++k) run.press("Submit");
  run.press("Submit");
  EXPECT_TRUE(run.shown("HUD/GameMenu/Window/Box/Upgrades"));
  run.press("Submit");
  EXPECT_FALSE(run.shown(kTut));
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
}

TEST(Tutorial, TheFocusFrameSitsOnSkipWhileItShowsAndArrowsKeepItThere) {
  TutorialRun run;
  ASSERT_TRUE(run.ok) << run.error;
  run.sim->step(1);
  const std::string frame = kTut + "/Skip/Focus";
  EXPECT_TRUE(run.shown(frame));
  // Skip is the only place for the focus here, so moving in each of the four directions must leave
  // the frame where it is.
  for (const char* arrow : {"NavigateUp", "NavigateDown", "NavigateLeft", "NavigateRight"}) {
    SCOPED_TRACE(arrow);
    run.press(arrow);
    EXPECT_TRUE(run.shown(frame));
    EXPECT_EQ(run.tut->step, 0) << "an arrow neither advances nor skips";
  }
  run.press("Submit");
  // Had Enter pressed the focused button, the tutorial would have closed and the frame below would
  // be gone.
  EXPECT_EQ(run.tut->step, 1) << "Enter advances, it does not press the focused Skip";
  EXPECT_TRUE(run.shown(frame));
  run.press("Cancel");
  EXPECT_FALSE(run.shown(kTut));
}

TEST(Tutorial, AStoreThatHoldsCompletionStartsWithoutIt) {
  // The default run counts the tutorial as completed, so it must neither show nor stop time.
  PlayRun done;  // completion stored
  ASSERT_TRUE(done.ok) << done.error;
  EXPECT_FALSE(done.shown(kTut));
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
}

}  // namespace
