// The three older companion components in a scene that carries them.
#include "engine/physics/SphereCollider.h"
#include "game/herd/AllayManager.h"
#include "game/herd/allyScript.h"
#include "game/herd/neutralToAlly.h"
#include "tests/game/herd/HerdScene.h"

namespace herdtest {
namespace {

using Older = HerdScene;

// The checks fall at 0.02, 1.92, 2.12 and 5.12 s, so the timer must end between the second and
// third, and the trigger must not switch off again later.
TEST_F(Older, NeutralTriggerIsOffForItsTimerThenOnForGood) {
  Start({}, "older");
  auto* sphere = sim->component<eng::SphereCollider>("Neutral");
  sim->step(1);
  EXPECT_FALSE(sphere->enabled());
  seconds(1.9);
  EXPECT_FALSE(sphere->enabled());
  seconds(0.2);
  EXPECT_TRUE(sphere->enabled());
  seconds(3);
  EXPECT_TRUE(sphere->enabled());
}

TEST_F(Older, NeutralForgetsACrocodileThatLeaves) {
  struct Case {
    const char* tag;
    bool forgets;
  };
  for (const Case c : {Case{"neutral", true}, Case{"ally", true}, Case{"misGiver", true}, Case{"Animal", false}}) {
    SCOPED_TRACE(c.tag);
    // Each tag gets a fresh start, so nothing remembered from the previous case can satisfy this
    // one.
    Start({}, "older");
    auto* n = sim->component<neutralToAlly>("Neutral");
    eng::GameObject* gnu = sim->find("Gnu");
    gnu->setTag(c.tag);
    // Waits out the trigger's timer first; until then the sphere is disabled and would not notice
    // the animal.
    seconds(2.1);
    gnu->transform().setPosition({0, 0, 0});
    seconds(0.1);
    gnu->transform().setPosition({0, 0, 60});
    seconds(0.1);
    // The ally, the misObj and the button change together: all cleared for the first three tags,
    // all kept for "Animal".
    EXPECT_EQ(!n->ally, c.forgets);
    EXPECT_EQ(!n->misObj, c.forgets);
    EXPECT_EQ(!sim->find("Button")->activeSelf(), c.forgets);
  }
}

TEST_F(Older, AnAllyScriptTakesAnAnimalInItsTriggerOnlyWhenSetAsAlly) {
  Start({}, "older");
  auto* scout = sim->component<allyScript>("Scout");
  auto* idler = sim->component<allyScript>("Idler");
  eng::GameObject* gnu = sim->find("Gnu");
  sim->step(1);
  EXPECT_NEAR(scout->startPos.x, 40, 1e-4f);
  // Scout starts at x 40, so this puts the animal 1 m away from it, and the next move takes it 40
  // m off.
  gnu->transform().setPosition({40, 0, 1});
  seconds(0.2);
  EXPECT_EQ(scout->enemy.get(), gnu);
  gnu->transform().setPosition({80, 0, 1});
  seconds(0.2);
  EXPECT_FALSE(scout->enemy) << "an animal leaving is forgotten";
  EXPECT_FALSE(idler->enemy) << "isAlly false never takes one";
}

TEST_F(Older, DeathGathersTheCrocodilesAtTheStartAfterAWhile) {
  Start({}, "older");
  auto* keeper = sim->component<AllayManager>("Keeper");
  // The routine is started by name. Scout is still in place after 1.2 s and moved after 1.4 s, so
  // the wait ends between the two.
  keeper->startRoutine("death");
  seconds(1.2);
  EXPECT_NEAR(sim->find("Scout")->transform().position().x, 40, 1e-4f);
  seconds(0.2);
  EXPECT_NEAR(sim->find("Scout")->transform().position().x, 5, 1e-4f);
  EXPECT_NEAR(sim->find("Idler")->transform().position().z, 7, 1e-4f);
}

}  // namespace
}  // namespace herdtest
