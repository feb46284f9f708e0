// The controls card on the real play scene: once, after the tutorial, from the live bindings;
// game time stands still while it shows; a tap or a key puts it away and it never comes again.
#include <string>

#include "engine/platform/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiClick.h"
#include "game/ui/ControlsCard.h"
#include "tests/game/ui/PlayRun.h"

namespace {

using hudtest::PlayRun;

const std::string kCard = "HUD/Controls/Panel";

// What the desktop bindings publish for the game's defaults (a headless run has none; each
// run has an input of its own).
void publishHints() {
  eng::Input& in = eng::input();
  using D = eng::InputDevice;
  for (auto [name, key, pad] : {std::tuple{"Vertical+", "W", "Left stick"}, {"Vertical-", "S", "Left stick"},
                                {"Horizontal-", "A", "Left stick"}, {"Horizontal+", "D", "Left stick"},
                                {"Attack", "J", "X"}, {"Jump", "Space", "A"}, {"Pause", "Escape", "Start"},
                                {"Orbit", "Right mouse", ""}, {"Look X+", "", "Right stick"}}) {
    in.setButtonHint(name, D::keyboard, key);
    in.setButtonHint(name, D::gamepad, pad);
  }
}

std::string text(PlayRun& run, const std::string& column) { return run.get<eng::Text>(kCard + "/Card/" + column)->text; }

TEST(ControlsCard, ShowsOnceAfterTheTutorialFromTheBindingsAndStopsTimeTillPutAway) {
  {
    PlayRun run([] { publishHints(); }, false);
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_TRUE(run.shown("HUD/Tutorial"));
    EXPECT_FALSE(run.shown(kCard)) << "not over the tutorial";
    run.press("Cancel");  // leaves the tutorial
    run.sim->step(1);
    ASSERT_FALSE(run.shown("HUD/Tutorial"));
    ASSERT_TRUE(run.shown(kCard));
    EXPECT_EQ(eng::Time::timeScale(), 0.f);
    // One line an action that something presses; actions with no binding are left out.
    EXPECT_EQ(text(run, "Actions"), "Move\nLook around\nBite\nJump\nPause");
    EXPECT_EQ(text(run, "Keyboard"), "W A S D\nRight mouse\nJ\nSpace\nEscape");
    EXPECT_EQ(text(run, "Gamepad"), "Left stick\nRight stick\nX\nA\nStart");
    run.sim->step(30);
    EXPECT_TRUE(run.shown(kCard)) << "it waits for the player";
    EXPECT_EQ(eng::prefs().getInt(ControlsCard::kShownKey, 0), 0);
    run.press("Submit");
    EXPECT_FALSE(run.shown(kCard));
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
    EXPECT_FALSE(run.shown("HUD/PauseScreen/Panel")) << "put away, nothing else";
    // Stored on disk, and the next play (the scene loaded again) goes straight into the game.
    EXPECT_EQ(eng::Prefs(run.sim->dataDir() / "prefs").getInt(ControlsCard::kShownKey, 0), 1);
    ASSERT_TRUE(run.sim->load(MainConroller::kPlayScene, &run.error)) << run.error;
    run.sim->step(5);
    EXPECT_FALSE(run.shown(kCard));
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
  }
}

TEST(ControlsCard, WhenItShowsAndWhatPutsItAway) {
  struct Case {
    const char* what;
    bool hints;
    eng::InputDevice device;
    bool alreadyShown;
    bool shows;
  };
  using D = eng::InputDevice;
  const Case cases[] = {
      {"a player who did the tutorial before: at the start of play", true, D::none, false, true},
      {"after a key or pad", true, D::gamepad, false, true},
      {"seen before", true, D::keyboard, true, false},
      {"playing by touch: nothing to press", true, D::touch, false, false},
      {"no bindings known", false, D::none, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayRun run([&] {
      if (c.hints) publishHints();
      eng::input().noteDevice(c.device);
      eng::prefs().setInt(ControlsCard::kShownKey, c.alreadyShown ? 1 : 0);
    });
    ASSERT_TRUE(run.ok) << run.error;
    run.sim->step(1);
    EXPECT_EQ(run.shown(kCard), c.shows);
    EXPECT_EQ(eng::Time::timeScale(), c.shows ? 0.f : 1.f);
    if (!c.shows) EXPECT_EQ(eng::prefs().getInt(ControlsCard::kShownKey, 0), c.alreadyShown ? 1 : 0) << "left for a later play";
  }
  // A tap anywhere puts it away, as Escape or pad B would.
  for (const char* how : {"tap", "Cancel", "Jump"}) {
    SCOPED_TRACE(how);
    PlayRun run([] {
      publishHints();
      eng::prefs().setInt(ControlsCard::kShownKey, 0);
    });
    ASSERT_TRUE(run.ok) << run.error;
    run.sim->step(1);
    ASSERT_TRUE(run.shown(kCard));
    if (std::string(how) == "tap") ASSERT_NE(eng::ui::tap(*run.sim, {200, 600}), nullptr);
    else run.press(how);
    run.sim->step(1);
    EXPECT_FALSE(run.shown(kCard));
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
    EXPECT_EQ(eng::prefs().getInt(ControlsCard::kShownKey, 0), 1);
  }
}

}  // namespace
