// The player's side of the herd: what a crocodile in reach shows, what the companion button
// does, the refusals and their quiet time, and babies.
#include <cmath>

#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Texture.h"
#include "engine/ui/UiClick.h"
#include "engine/ui/Text.h"
#include "tests/game/herd/HerdScene.h"

namespace herdtest {
namespace {

// Each test calls Begin first: it starts the scene and sets the player level and herd counts that
// decide what the button offers. The helpers then read the outcome from the canvas and from the
// saved preferences.
class Taming : public HerdScene {
 protected:
  // Start has to run before the rest, because the lines after it write through player. The two
  // counts go into ally_info directly, so a test can claim four companions without taming any.
  void Begin(int level, int allies = 0, int children = 0) {
    Start();
    // In memory only: stored babies would be made at the start, and the level beyond the
    // game's last one is the table's own.
    StaticData::PlayerLevel = level;
    StaticData::ally_info->Init(allies, children);
    // The names are what matter here: picture() returns the name of the sprite on the button, so
    // "ally" and "baby" tell the taming offer from the breeding offer.
    player->ally_spr.name = "ally";
    player->ally_spr.ptr = eng::Sprite::create(eng::Texture::solid(2, 2, {0, 1, 0, 1}), "ally");
    player->baby_spr.name = "baby";
    player->baby_spr.ptr = eng::Sprite::create(eng::Texture::solid(2, 2, {1, 0, 1, 1}), "baby");
    // The children of a restore would stand in the way of what a test brings into reach.
    logs.clear();
  }
  std::string picture() const { return sim->component<eng::Image>("Canvas/Ally")->sprite.name; }
  void clearMessage() { sim->component<eng::Text>("Canvas/Message")->text.clear(); }
  // A failed ASSERT_NE returns from this helper only. The frame is then not stepped, but the
  // calling test goes on with its own checks.
  void tap() { ASSERT_NE(eng::ui::click(*sim, "Canvas/Ally"), nullptr) << "the companion button takes the tap"; sim->step(1); }
  // The default of -7 is no possible count, so a key that was never written cannot pass for a
  // saved 0 or 1.
  int stored(const char* key) { return eng::prefs().getInt(key, -7); }
};

TEST_F(Taming, WhatAWildCrocodileOrACompanionInReachShows) {
  struct Case {
    const char* what;
    int level, allies, children;
    bool companion;  // tamed before it comes into reach
    bool button;
    const char* picture;
    const char* message;
  };
  const Case cases[] = {
      {"level 4: too low for a companion", 4, 0, 0, false, false, "", "You must be at lest level 5 to get a new ally"},
      {"level 5: a companion may join", 5, 0, 0, false, true, "ally", ""},
      {"level 5 with one: the next place at 15", 5, 1, 0, false, false, "", "You must be at lest level 15 to get a new ally"},
      {"level 35 with four: the herd is full", 35, 4, 0, false, false, "", "Your herd is full"},
      // The fourth place opens at 35, above the top player level: it never opens.
      {"level 30 with three: the herd is full", 30, 3, 0, false, false, "", "Your herd is full"},
      {"level 9: too low to breed", 9, 1, 0, true, false, "", "You must be at lest level 10 to breed"},
      {"level 10: may breed", 10, 1, 0, true, true, "baby", ""},
      {"level 30 with three babies: no room", 30, 1, 3, true, false, "", "There is no room for more babies"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Begin(c.level, c.allies, c.children);
    Ally* croc = candidate(5);  // never a parent of a restored baby
    // It joins before it comes into reach, so entering is judged as a companion's and leads to the
    // breeding rules.
    if (c.companion) croc->AddToHerd();
    sim->step(1);
    enter(croc);
    EXPECT_EQ(allyButton(), c.button);
    // The picture is compared only when the button shows. Rows without a button leave it empty and
    // expect a message instead.
    if (c.button) {
      EXPECT_EQ(picture(), c.picture);
    }
    sim->step(1);
    EXPECT_EQ(message(), c.message);
    leave(croc);
    EXPECT_FALSE(allyButton()) << "the last crocodile leaving the reach hides the button";
  }
}

// Candidate 3 enters before candidate 1, so the order of arrival is told apart from the order of
// the numbers. Candidate 1 is still in reach after the tap, yet the button is gone.
TEST_F(Taming, TheButtonTamesTheEarliestCrocodileInReachAndCountsIt) {
  Begin(15);
  enter(candidate(3));
  enter(candidate(1));
  ASSERT_TRUE(allyButton());
  tap();
  EXPECT_TRUE(candidate(3)->ally) << "the earliest in reach";
  EXPECT_FALSE(candidate(1)->ally);
  EXPECT_FALSE(allyButton());
  EXPECT_EQ(StaticData::ally_info->AllyCount(), 1);
  EXPECT_EQ(stored("AllyCount"), 1) << "the count is saved at once";
  EXPECT_EQ(eng::prefs().getString("TamedAllies"), "3");
  EXPECT_EQ(candidate(3)->target.get(), &player->transform()) << "it follows the player";
}

TEST_F(Taming, ACandidateSwitchedOffInReachIsNeitherTamedNorOffered) {
  Begin(5);
  enter(candidate(2));
  ASSERT_TRUE(allyButton());
  sim->find("Allies/C2")->setActive(false);  // no exit comes for it
  // No frame runs between the switch-off and this call, so AddAlly itself has to pass over the
  // inactive crocodile.
  player->AddAlly();
  EXPECT_FALSE(candidate(2)->ally);
  EXPECT_EQ(StaticData::ally_info->AllyCount(), 0);

  enter(candidate(4));
  sim->find("Allies/C4")->setActive(false);
  sim->step(2);
  EXPECT_FALSE(allyButton()) << "a physics step drops it from the reach and hides its button";
  // Both candidate 2 and candidate 4 were switched off in reach, so an empty list means neither
  // was left behind.
  EXPECT_TRUE(player->linked_ojects.empty());
}

TEST_F(Taming, BreedingPlacesAHalfSizedChildRightOfThePlayerInTheHerd) {
  Begin(10, 1);
  Ally* parent = candidate(5);
  parent->AddToHerd();
  enter(parent);
  ASSERT_TRUE(allyButton());
  const std::string tamed = eng::prefs().getString("TamedAllies");
  tap();
  eng::GameObject* child = sim->find("Allies/Child");
  ASSERT_NE(child, nullptr) << "the baby is a sibling of its parent";
  Ally* baby = child->getComponent<Ally>();
  ASSERT_NE(baby, nullptr);
  EXPECT_TRUE(baby->ally);
  EXPECT_TRUE(baby->child_flag);
  // The same flag is set on the parent and on the baby. That fits the checks below, where neither
  // gets the button.
  EXPECT_TRUE(parent->child_flag);
  EXPECT_NEAR(child->transform().position().x, player->position().x + 5, 0.3f);
  EXPECT_NEAR(child->transform().position().z, player->position().z, 0.3f);
  EXPECT_FLOAT_EQ(child->transform().localScale().x, 0.5f);
  EXPECT_EQ(StaticData::ally_info->ChildCount(), 1);
  EXPECT_EQ(stored("ChildCount"), 1);
  EXPECT_EQ(eng::prefs().getString("TamedAllies"), tamed) << "a baby is not a candidate: the saved list is untouched";

  // Leaving and entering again makes the offer be decided afresh, now with the parent's flag set.
  leave(parent);
  enter(parent);
  EXPECT_FALSE(allyButton()) << "a companion breeds once";
  enter(baby);
  EXPECT_FALSE(allyButton()) << "a baby offers nothing";
  sim->step(1);
  EXPECT_EQ(message(), "");
}

// The refusal at 10 s is swallowed and does not restart the quiet time: 5.5 s later, 15.5 s after
// the first one, the message comes again. A restart would have left only 5.5 s elapsed.
TEST_F(Taming, OneRefusalPerQuietTime) {
  Begin(4);
  enter(candidate(0));
  sim->step(1);
  EXPECT_NE(message(), "");
  clearMessage();
  leave(candidate(0));
  seconds(10);
  enter(candidate(1));
  sim->step(1);
  EXPECT_EQ(sim->component<eng::Text>("Canvas/Message")->text, "") << "10 s after: still quiet";
  leave(candidate(1));
  seconds(5.5);
  EXPECT_TRUE(player->ally_info_popup_enable);
  enter(candidate(1));
  sim->step(1);
  EXPECT_EQ(sim->component<eng::Text>("Canvas/Message")->text, "You must be at lest level 5 to get a new ally");
}

}  // namespace
}  // namespace herdtest
