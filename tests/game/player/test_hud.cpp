// The HUD pieces the player drives: cooldown buttons, stat bars, the hit flash; and a hit
// that ends the game does so once.
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/core/MainConroller.h"
#include "game/player/CD_Button.h"
#include "game/player/DamagePopup.h"
#include "game/player/Indicator.h"
#include "tests/game/player/PlayerScene.h"

namespace {

class Hud : public ptest::PlayerScene {
 protected:
  CD_Button* dash() { return sim->component<CD_Button>("Canvas/Dash"); }
  eng::Button* dashButton() { return sim->component<eng::Button>("Canvas/Dash"); }
  eng::Image* dashOverlay() { return sim->component<eng::Image>("Canvas/Dash/CD"); }
};

TEST_F(Hud, CooldownOfZeroUnlocksInTheSameCall) {
  for (float cd : {0.0f, -1.0f}) {
    SCOPED_TRACE(cd);
    dash()->Init(cd);
    dash()->StartCD();
    EXPECT_TRUE(dash()->Ready());
    EXPECT_TRUE(dashButton()->interactable);
    EXPECT_FALSE(shown("Canvas/Dash/CD"));
  }
}

TEST_F(Hud, CooldownLocksUntilItsTimeHasPassedAndHoldsWhilePaused) {
  dash()->Init(2);
  dash()->StartCD();
  EXPECT_FALSE(dashButton()->interactable);
  EXPECT_TRUE(shown("Canvas/Dash/CD"));
  EXPECT_FLOAT_EQ(dashOverlay()->fillAmount, 1);
  step(8);
  EXPECT_FLOAT_EQ(dashOverlay()->fillAmount, 0.5f);
  eng::Time::setTimeScale(0);
  step(100);
  EXPECT_FALSE(dash()->Ready());
  EXPECT_FLOAT_EQ(dashOverlay()->fillAmount, 0.5f);
  eng::Time::setTimeScale(1);
  step(7);  // 1.875 s of game time since the press
  EXPECT_FALSE(dash()->Ready());
  step();   // 2 s: unlocked in this frame
  EXPECT_TRUE(dash()->Ready());
  EXPECT_TRUE(dashButton()->interactable);
  EXPECT_FALSE(shown("Canvas/Dash/CD"));
}

TEST_F(Hud, DashKeyPressesTheButtonWithItsCooldown) {
  ASSERT_FLOAT_EQ(dash()->time, 0.25f);  // dash_cd from the player's Init
  press("Dash");
  EXPECT_FLOAT_EQ(player->speed_multipler, 2);
  EXPECT_EQ(stat(StatType::energy), 90);
  EXPECT_FALSE(dash()->Ready());  // pressed in the first of the two frames: 1/8 s to go
  step();
  EXPECT_TRUE(dash()->Ready());
}

TEST_F(Hud, IndicatorShowsTheFractionAndTouchesTheWarningOnlyOnChange) {
  Indicator* bar = sim->component<Indicator>("Canvas/Water");
  eng::Animator* look = sim->component<eng::Animator>("Canvas/Water");
  bar->Value(0.5f);
  EXPECT_FLOAT_EQ(bar->Value(), 0.5f);
  EXPECT_FLOAT_EQ(sim->component<eng::Image>("Canvas/Water/Fill")->fillAmount, 0.5f);

  bar->Panic(true);
  EXPECT_TRUE(look->getBool("LOW"));
  look->setBool("LOW", false);  // someone else's change shows whether the bar writes again
  bar->Panic(true);
  EXPECT_FALSE(look->getBool("LOW"));
  bar->Panic(false);
  EXPECT_FALSE(bar->Panic());
  bar->Panic(true);
  EXPECT_TRUE(look->getBool("LOW"));
}

TEST_F(Hud, HitFlashShowsAndHidesItselfAndRestartsOnAnotherHit) {
  DamagePopup* flash = sim->component<DamagePopup>("Canvas/Flash");
  flash->Show();
  EXPECT_TRUE(shown("Canvas/Flash"));
  step(2);  // 0.25 s into the half-second flash
  flash->Show();
  step(3);  // 0.375 s after the restart
  EXPECT_TRUE(shown("Canvas/Flash"));
  step(2);
  EXPECT_FALSE(shown("Canvas/Flash"));
}

TEST_F(Hud, LethalHitEndsTheGameOncePerLife) {
  NPCBehaviour* lion = animal("Lion");
  std::vector<NPCBehaviour*> told;
  player->OnAttackEnemy.add([&](NPCBehaviour* n) { told.push_back(n); });
  player->Stats().SetCurrentValue(StatType::health, 10);
  player->TakeDamege(10, lion);
  EXPECT_EQ(stat(StatType::health), 0);
  EXPECT_TRUE(shown("Canvas/Lose"));
  EXPECT_EQ(eng::Time::timeScale(), 0);
  EXPECT_TRUE(player->step_snd->mute);
  EXPECT_EQ(told, std::vector<NPCBehaviour*>{lion});
  EXPECT_TRUE(shown("Canvas/Flash"));

  // The lose screen is dismissed by hand; later hits on the dead crocodile change nothing.
  find("Canvas/Lose")->setActive(false);
  eng::Time::setTimeScale(1);
  player->TakeDamege(5, lion);
  player->TakeDamege(5, nullptr);
  EXPECT_FALSE(shown("Canvas/Lose"));
  EXPECT_EQ(eng::Time::timeScale(), 1);
  EXPECT_EQ(told, (std::vector<NPCBehaviour*>{lion, lion}));

  // Health given back starts a new life, which can end again.
  player->Stats().AddValue(StatType::health, 20);
  player->TakeDamege(30, nullptr);
  EXPECT_TRUE(shown("Canvas/Lose"));
  EXPECT_EQ(eng::Time::timeScale(), 0);
}

TEST_F(Hud, LethalHitWithoutALoseScreenStillPausesAndSaysSoOnce) {
  MainConroller::Instance->lose_screen = nullptr;
  logs.clear();
  player->Stats().SetCurrentValue(StatType::health, 5);
  player->TakeDamege(5, nullptr);
  EXPECT_EQ(eng::Time::timeScale(), 0);
  EXPECT_TRUE(player->step_snd->mute);
  player->Death();  // by name from a button or event: still no crash, no second line
  int lines = 0;
  for (const std::string& l : logs.lines()) lines += l.find("lose_screen") != std::string::npos;
  EXPECT_EQ(lines, 1) << logs.joined();
}

TEST_F(Hud, HitThatLeavesHealthOnlyFlashes) {
  player->TakeDamege(30, nullptr);
  EXPECT_EQ(stat(StatType::health), 70);
  EXPECT_FLOAT_EQ(sim->component<Indicator>("Canvas/HP")->Value(), 0.7f);
  EXPECT_TRUE(shown("Canvas/Flash"));
  EXPECT_FALSE(shown("Canvas/Lose"));
  EXPECT_EQ(eng::Time::timeScale(), 1);
}

}  // namespace
