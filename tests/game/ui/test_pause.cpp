// The pause menu: time stops and the scale it found comes back; over the in-game menu and the
// tutorial it leaves them as they were; the pause menu and its settings screen worked with the
// keyboard alone, the settings' changes reaching the player's settings.
#include <string>

#include "engine/platform/PlayerSettings.h"
#include "engine/ui/MenuNavigator.h"
#include "engine/ui/UiClick.h"
#include "game/player/PlayerController.h"
#include "game/ui/GameMenu.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/TutorialController.h"
#include "tests/game/ui/PlayRun.h"

namespace {

using hudtest::PlayRun;
const std::string kPause = "HUD/PauseScreen";
// The page and the settings screen sit side by side under the panel, and the tests expect opening
// one to hide the other.
const std::string kPage = kPause + "/Panel/Page";
const std::string kSettings = kPause + "/Panel/Settings";

// Opens the pause menu over three states and checks that Resume returns the scale Open found, not
// simply 1. Over the in-game menu that is 0, so the game stays stopped until that menu is closed
// as well.
TEST(PauseMenu, StopsTimeAndGivesBackTheScaleItFound) {
  struct Case {
    const char* what;
    bool tutorial, gameMenu;
    float during, after;
  };
  const Case cases[] = {
      {"over the running game", false, false, 0, 1},
      {"over the open in-game menu", false, true, 0, 0},
      {"over the tutorial", true, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The second argument says whether the tutorial counts as done, hence the negation.
    PlayRun run({}, !c.tutorial);
    ASSERT_TRUE(run.ok) << run.error;
    auto* pause = run.get<PauseMenu>(kPause);
    // Opened before the pause menu, so that the pause menu finds time already stopped.
    if (c.gameMenu) run.get<GameMenu>("HUD/GameMenu")->Open();
    pause->Open();  // the pause button, Escape or Start
    run.sim->step(1);
    EXPECT_TRUE(pause->IsOpen());
    EXPECT_EQ(eng::Time::timeScale(), c.during);
    pause->Resume();
    run.sim->step(1);
    EXPECT_EQ(eng::Time::timeScale(), c.after);
    // Whatever lay underneath must still be able to start time again after the pause menu has come
    // and gone.
    if (c.tutorial) {
      run.get<TutorialController>("HUD/Tutorial")->Skip();
      EXPECT_EQ(eng::Time::timeScale(), 1.f) << "the tutorial's end still lets the game run";
    }
    if (c.gameMenu) {
      run.get<GameMenu>("HUD/GameMenu")->Close();
      EXPECT_EQ(eng::Time::timeScale(), 1.f);
    }
  }
}

// Open finds scale 0 because the tutorial holds time. Skip then ends the tutorial while the pause
// menu is still up, so a Resume that blindly wrote back the 0 it found would leave the game frozen
// with nothing on screen to release it.
TEST(PauseMenu, TheTutorialEndingUnderAnOpenPauseMenuIsNotUndoneByResume) {
  PlayRun run({}, false);
  ASSERT_TRUE(run.ok) << run.error;
  auto* pause = run.get<PauseMenu>(kPause);
  pause->Open();
  run.get<TutorialController>("HUD/Tutorial")->Skip();
  pause->Resume();
  run.sim->step(1);
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
}

// Follows one keyboard session: pause, settings, slider, toggle, rebinding a key, and back to the
// game. Each step starts from the focus the last one left, so adding or moving an entry on either
// screen changes the number of presses needed.
TEST(PauseMenu, WorkedWithTheKeyboardAloneIntoTheSettingsAndBack) {
  eng::PlayerSettingsValues v;
  // Each action lists its keyboard keys and then its pad buttons. The order gives the rows below:
  // Jump is Row (1) and Attack is Row (2).
  v.actions = {{"Jump", {"Space"}, {"a"}}, {"Attack", {"J"}, {"x"}}};
  eng::playerSettings().reset(v);
  PlayRun run;
  ASSERT_TRUE(run.ok) << run.error;
  run.press("Pause");
  ASSERT_TRUE(run.shown(kPage));
  auto* nav = run.get<eng::MenuNavigator>(kPage);
  run.sim->step(1);
  ASSERT_NE(nav->focused(), nullptr);
  EXPECT_EQ(nav->focused()->gameObject()->name(), "Resume") << "the focus starts on Resume";
  EXPECT_TRUE(run.shown(kPage + "/Resume/Focus")) << "and shows";
  run.press("NavigateDown");
  run.press("NavigateDown");
  EXPECT_EQ(nav->focused()->gameObject()->name(), "Settings");
  run.press("Submit");
  ASSERT_TRUE(run.shown(kSettings));
  EXPECT_FALSE(run.shown(kPage));
  run.sim->step(1);

  // The settings window has a navigator of its own, so focus is read from this one while the
  // window is open.
  auto* snav = run.get<eng::MenuNavigator>(kSettings + "/Window");
  ASSERT_NE(snav->focused(), nullptr);
  EXPECT_EQ(snav->focused()->gameObject()->path(), kSettings + "/Window/Master/Slider");
  run.press("NavigateLeft");
  EXPECT_NEAR(eng::playerSettings().values().masterVolume, 0.9f, 1e-5f) << "left turns the focused slider down";
  run.press("NavigateDown");
  run.press("NavigateDown");
  run.press("NavigateDown");
  EXPECT_EQ(snav->focused()->gameObject()->name(), "Fullscreen");
  run.press("Submit");
  // The toggle is checked twice, in the stored value and in the label, since either could change
  // without the other.
  EXPECT_TRUE(eng::playerSettings().values().fullscreen);
  EXPECT_EQ(run.get<eng::Text>(kSettings + "/Window/Fullscreen/Label")->text, "Full screen: on");
  EXPECT_EQ(run.get<eng::Text>(kSettings + "/Window/Row (1)/Key/Label")->text, "Space");

  // Right: the key of the row level with it (Attack's); it waits for a press, the next key is
  // it, and a key two actions share is named.
  run.press("NavigateRight");
  // The focused item is the row's Key button, so the row's name is found on its parent.
  EXPECT_EQ(snav->focused()->gameObject()->parent()->name(), "Row (2)");
  run.press("Submit");
  // Submit on a key button only starts the wait; the binding changes when a key is offered.
  EXPECT_TRUE(eng::playerSettings().rebinding());
  run.sim->step(1);
  EXPECT_EQ(run.get<eng::Text>(kSettings + "/Window/Row (2)/Key/Label")->text, "press a key");
  // Space already belongs to Jump. The clash is not refused: Attack takes the key too, and the
  // status line names both actions.
  eng::playerSettings().offer(eng::BindDevice::keyboard, "Space");  // the front end hands over the key
  run.sim->step(1);
  EXPECT_EQ(run.get<eng::Text>(kSettings + "/Window/Row (2)/Key/Label")->text, "Space");
  EXPECT_NE(run.get<eng::Text>(kSettings + "/Window/Status")->text.find("Attack and Jump share Space"), std::string::npos);

  run.press("Cancel");  // Back
  // Cancel closes only the top screen; the pause menu stays open underneath.
  EXPECT_FALSE(run.shown(kSettings));
  EXPECT_TRUE(run.shown(kPage));
  run.sim->step(1);
  // The page starts over on Resume when it returns, not on the Settings entry it was left from.
  EXPECT_EQ(nav->focused()->gameObject()->name(), "Resume");
  run.press("Submit");
  EXPECT_FALSE(run.get<PauseMenu>(kPause)->IsOpen());
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
  // The player settings are shared by the whole process, so the changed volume and keys are
  // dropped here for later tests.
  eng::playerSettings().reset({});
}

}  // namespace

namespace {

// Loading the menu in the same simulation lets it find the progress the play scene stored. Unlike
// the pause page, this menu stays visible behind its settings, so two navigators exist at once and
// only the upper one may react to keys.
TEST(MenuScene, WorkedWithTheKeyboardIntoTheSettingsAndBack) {
  PlayRun run;  // the play scene first (progress stored), then the menu
  ASSERT_TRUE(run.ok) << run.error;
  std::string error;
  ASSERT_TRUE(run.sim->load(MainConroller::kMenuScene, &error)) << error;
  run.sim->step(2);
  auto* nav = run.get<eng::MenuNavigator>("Canvas");
  ASSERT_NE(nav->focused(), nullptr);
  EXPECT_EQ(nav->focused()->gameObject()->name(), "Continue") << "Enter still continues";
  EXPECT_TRUE(run.shown("Canvas/Buttons/Continue/Focus"));
  run.press("NavigateUp");
  EXPECT_EQ(nav->focused()->gameObject()->name(), "Play");
  // Up again reaches the settings button at the top right (past whatever sits between).
  for (int i = 0; i < 8 && nav->focused()->gameObject()->name() != "SettingsButton"; ++i) run.press("NavigateUp");
  // The loop above gives up after eight presses, so a button that cannot be reached fails here and
  // does not hang the test.
  ASSERT_EQ(nav->focused()->gameObject()->name(), "SettingsButton");
  run.press("Submit");
  ASSERT_TRUE(run.shown("Canvas/Settings"));
  run.sim->step(1);
  auto* snav = run.get<eng::MenuNavigator>("Canvas/Settings/Window");
  ASSERT_NE(snav->focused(), nullptr);
  // Remembers the focused item itself, so that a move to any other item shows, even one with the
  // same name.
  const eng::Selectable* before = nav->focused();
  run.press("NavigateDown");
  EXPECT_EQ(nav->focused(), before) << "the menu behind keeps still while the settings are on top";
  run.press("Cancel");
  EXPECT_FALSE(run.shown("Canvas/Settings"));
  run.sim->step(1);
  // Here the focus survives the visit to the settings, where the pause page begins again at its
  // first entry.
  EXPECT_EQ(nav->focused()->gameObject()->name(), "SettingsButton") << "the menu's focus is where it was";
}

}  // namespace

namespace {

TEST(LoseScreen, WorkedWithTheKeyboard) {
  PlayRun run;
  ASSERT_TRUE(run.ok) << run.error;
  // Far more damage than the player is expected to survive, dealt with no attacker, to bring up
  // the lose screen without playing a fight.
  PlayerController::Instance()->TakeDamege(1000, nullptr);
  run.sim->step(2);
  ASSERT_TRUE(run.shown("HUD/LoseScreen"));
  auto* nav = run.get<eng::MenuNavigator>("HUD/LoseScreen");
  ASSERT_NE(nav->focused(), nullptr);
  EXPECT_EQ(nav->focused()->gameObject()->name(), "Restart");
  EXPECT_TRUE(run.shown("HUD/LoseScreen/Restart/Focus"));
  // Restart and Menu lie side by side, so it is right, not down, that moves between them.
  run.press("NavigateRight");
  EXPECT_EQ(nav->focused()->gameObject()->name(), "Menu");
  run.press("Submit");
  run.sim->step(1);
  // The scene's name proves that Submit pressed the focused Menu button and not Restart, which
  // would have stayed in the play scene.
  EXPECT_EQ(run.sim->scene().name(), MainConroller::kMenuScene);
}

}  // namespace
