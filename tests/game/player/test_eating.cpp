// The reach list and eating: what shows the eat/drink button with which picture, what a meal
// consumes, and that things switched off while listed are never acted on.
#include <vector>

#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Texture.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/Food.h"
#include "tests/game/player/PlayerScene.h"

namespace {

class Eating : public ptest::PlayerScene {
 protected:
  void SetUp() override {
    PlayerScene::SetUp();
    player->eat_spr.name = "eat";
    player->eat_spr.ptr = eng::Sprite::create(eng::Texture::solid(2, 2, {1, 0, 0, 1}), "eat");
    player->drink_spr.name = "drink";
    player->drink_spr.ptr = eng::Sprite::create(eng::Texture::solid(2, 2, {0, 0, 1, 1}), "drink");
    PlayerStats& s = player->Stats();
    for (StatType t : kAllStats) s.SetCurrentValue(t, 50);
  }
  bool button() const { return shown("Canvas/Eat"); }
  std::string picture() const { return sim->component<eng::Image>("Canvas/Eat")->sprite.name; }
  std::vector<std::string> listed() const {
    std::vector<std::string> names;
    for (const InterractableRef& r : player->linked_ojects) names.push_back(r.component()->gameObject()->name());
    return names;
  }
};

TEST_F(Eating, WhatComingIntoReachShows) {
  struct Case {
    const char* what;
    const char* thing;
    bool button;
    const char* picture;
  };
  const Case cases[] = {
      {"meat", "Meat", true, "eat"},
      {"a bush", "Bush", true, "eat"},
      {"a puddle", "Puddle", true, "drink"},
      {"a pond", "Pond", true, "drink"},
      {"a live animal is only listed", "Zebra", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (std::string(c.thing) == "Zebra") animal("Zebra");
    enter(c.thing);
    enter(c.thing);  // at most once in the list
    EXPECT_EQ(listed(), std::vector<std::string>{c.thing});
    EXPECT_EQ(button(), c.button);
    EXPECT_EQ(picture(), c.picture);
    leave(c.thing);
    EXPECT_TRUE(listed().empty());
    EXPECT_FALSE(button());
    TearDown();
  }
}

TEST_F(Eating, FirstInReachIsEatenWaterBeforeMeat) {
  enter("Puddle");
  enter("Meat");
  player->Eat();
  EXPECT_EQ(stat(StatType::water), 60);  // the puddle's 10
  EXPECT_EQ(stat(StatType::hunger), 50);
  EXPECT_TRUE(button());  // two things were edible
  step();
  EXPECT_TRUE(sounded("drink"));
  EXPECT_TRUE(anim->isInState(0, "Eat"));  // the "Event" trigger

  player->Eat();  // the puddle stays: drunk again
  EXPECT_EQ(stat(StatType::water), 70);
  leave("Puddle");
  EXPECT_TRUE(button());  // the meat is still there

  int eaten = 0;
  food("Meat")->OnEat.add([&](Food*) { ++eaten; });
  player->Eat();
  EXPECT_EQ(stat(StatType::health), 60);
  EXPECT_EQ(stat(StatType::hunger), 75);
  EXPECT_EQ(stat(StatType::water), 75);
  EXPECT_EQ(eaten, 1);
  EXPECT_TRUE(listed().empty());
  EXPECT_FALSE(button());
  step();
  EXPECT_TRUE(sounded("eat"));
}

TEST_F(Eating, WhatOneMealLeavesBehind) {
  struct Case {
    const char* thing;
    StatType stat;
    int gain;
    bool listedAfter, buttonAfter;
  };
  const Case cases[] = {
      {"Meat", StatType::hunger, 25, false, false},   // used up
      {"Bush", StatType::hunger, 5, true, false},     // stays, button hides until it comes back
      {"Puddle", StatType::water, 10, true, false},
      {"Pond", StatType::water, 30, true, true},      // endless water keeps the button
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thing);
    SetUp();
    enter(c.thing);
    player->Eat();
    EXPECT_EQ(stat(c.stat), 50 + c.gain);
    EXPECT_EQ(listed().size(), c.listedAfter ? 1u : 0u);
    EXPECT_EQ(button(), c.buttonAfter);
    if (c.listedAfter) {
      leave(c.thing);
      enter(c.thing);
      EXPECT_TRUE(button());
    }
    TearDown();
  }
}

// Food that may not be eaten now (a bait, a quest item before its time) is listed, no button.
TEST_F(Eating, FoodThatMayNotBeEatenShowsNoButton) {
  auto* meat = sim->component<Food>("Meat");
  ASSERT_NE(meat, nullptr);
  meat->enable_to_eat = false;
  enter("Meat");
  EXPECT_EQ(listed(), std::vector<std::string>{"Meat"});
  EXPECT_FALSE(button());
}

TEST_F(Eating, EndlessWaterCanBeDrunkAgainAndAgain) {
  enter("Pond");
  for (int i = 0; i < 3; ++i) {
    player->Eat();
    EXPECT_TRUE(button());
  }
  EXPECT_EQ(stat(StatType::water), 100);  // 50 + 3 x 30, held at the maximum
}

TEST_F(Eating, KillInReachShowsTheButtonAtOnceOneOutOfReachOnArrival) {
  BotController* spawner = sim->component<BotController>("Spawner");
  NPCBehaviour* zebra = animal("Zebra");
  NPCBehaviour* lion = animal("Lion");
  enter("Zebra");
  zebra->TakeDamage(1000);
  spawner->OnNPCDie(zebra);  // the spawner passes its animals' deaths on
  EXPECT_TRUE(button());
  EXPECT_EQ(picture(), "eat");

  leave("Zebra");
  EXPECT_FALSE(button());
  lion->TakeDamage(1000);
  spawner->OnNPCDie(lion);
  EXPECT_FALSE(button());  // not in reach
  enter("Lion");
  EXPECT_TRUE(button());
  player->Eat();
  EXPECT_EQ(stat(StatType::hunger), 90);  // the lion's 40
}

TEST_F(Eating, CorpseThatCannotBeEatenShowsNothing) {
  NPCBehaviour* zebra = animal("Zebra");
  zebra->eatable_corpse = false;
  enter("Zebra");
  zebra->TakeDamage(1000);
  sim->component<BotController>("Spawner")->OnNPCDie(zebra);
  EXPECT_FALSE(button());
}

TEST_F(Eating, ThingSwitchedOffWhileListedIsNeverEaten) {
  enter("Meat");
  enter("Pond");
  food("Meat")->gameObject()->setActive(false);  // back in a pool, with no exit
  player->Eat();
  EXPECT_EQ(stat(StatType::hunger), 50);  // the pond was drunk, not the switched-off meat
  EXPECT_EQ(stat(StatType::water), 80);

  food("Pond")->gameObject()->setActive(false);
  step();  // the next physics step lets both go
  EXPECT_TRUE(listed().empty());
  EXPECT_FALSE(button());
  food("Meat")->gameObject()->setActive(true);  // handed out again: not in reach
  player->Eat();
  EXPECT_EQ(stat(StatType::hunger), 50);
}

TEST_F(Eating, ReachSensorReportsWhatEntersAndLeaves) {
  eng::GameObject* meat = find("Meat");
  meat->transform().setPosition({0, 3, 2});
  step(2);
  EXPECT_EQ(listed(), std::vector<std::string>{"Meat"});
  EXPECT_TRUE(button());
  meat->transform().setPosition({70, 3, 0});
  step(2);
  EXPECT_TRUE(listed().empty());
  EXPECT_FALSE(button());
}

TEST_F(Eating, ThingWithTwoCollidersLeavesWithItsLast) {
  eng::GameObject* bone = find("Bone");  // a second collider 2 units to its right
  bone->transform().setPosition({0, 3, 2});
  step(2);
  EXPECT_EQ(listed(), std::vector<std::string>{"Bone"});
  bone->transform().setPosition({1.5f, 3, 2});  // the right-hand collider is out, the other in
  step(2);
  EXPECT_EQ(listed(), std::vector<std::string>{"Bone"});
  EXPECT_TRUE(button());
  bone->transform().setPosition({110, 3, 0});
  step(2);
  EXPECT_TRUE(listed().empty());
  EXPECT_FALSE(button());
}

TEST_F(Eating, EatButtonAndKeyEat) {
  enter("Meat");
  press("Eat");
  EXPECT_EQ(stat(StatType::hunger), 75);
  EXPECT_FALSE(button());
  press("Eat");  // hidden: the key does nothing
  EXPECT_EQ(stat(StatType::hunger), 75);
}

}  // namespace
