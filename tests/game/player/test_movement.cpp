// Turning, moving, jumping, dashing and biting, with the numbers the player controller is
// tuned by: base speed 10, back speed 4, turning 100 degrees a second, dash factor 2.
#include <cmath>
#include <vector>

#include "game/core/StaticData.h"
#include "game/player/CD_Button.h"
#include "tests/game/player/PlayerScene.h"

namespace {

using ptest::kDt;

class Movement : public ptest::PlayerScene {};

TEST_F(Movement, StickTurnsMovesAndDrivesAnimationAndSteps) {
  struct Case {
    const char* what;
    float h, v, factor;
    float yawPerSecond, speed;  // speed along the own forward axis, units per second
    float ground, turn;         // the legs' "GroundSpeed" and "TurnSpeed"
    float animSpeed, pitch;     // "Speed" (the bite's pace) and the footsteps
    bool moving, muted;
  };
  const Case cases[] = {
      // Legs move only with the body: no running in place short of turning.
      {"inside the turning dead zone", 0.8f, 0, 1, 0, 0, 0, 0, 0.3f, 0.1f, false, true},
      {"past it: turns on the spot, stepping round", 0.9f, 0, 1, 90, 0, 0, 90, 0.3f, 0.1f, true, true},
      {"full left", -1, 0, 1, -100, 0, 0, -100, 0.3f, 0.1f, true, true},
      {"full ahead", 0, 1, 1, 0, 10, 10, 0, 1.2f, 1.5f, true, false},
      {"full ahead in a dash: the legs keep up with the ground", 0, 1, 2, 0, 20, 20, 0, 2, 2, true, false},
      {"half ahead", 0, 0.5f, 1, 0, 5, 5, 0, 0.6f, 0.75f, true, false},
      {"full back: no dash factor, the backward walk", 0, -1, 2, 0, -4, -4, 0, 0.3f, 0.1f, true, false},
      {"at rest", 0, 0, 1, 0, 0, 0, 0, 0.3f, 0.1f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::Transform& t = player->transform();
    t.setPosition({0, 3, 0});
    t.setRotation(eng::quat(1, 0, 0, 0));
    player->speed_multipler = c.factor;
    stick(c.h, c.v);
    step();  // the first frame: the axes reach the player
    const eng::vec3 from = t.position();
    const float yawFrom = t.eulerAngles().y;
    sim->stepSeconds(1);
    float yaw = t.eulerAngles().y - yawFrom;
    if (yaw > 180) yaw -= 360;
    if (yaw < -180) yaw += 360;
    EXPECT_NEAR(yaw, c.yawPerSecond, 1e-3);
    EXPECT_FLOAT_EQ(player->motion_speed, c.speed);
    // Movement is per physics step (0.02 s): a second of frames holds 50 of them, give or take one.
    EXPECT_NEAR(t.position().z - from.z, c.speed, std::fabs(c.speed) * 0.021f + 1e-4f);
    EXPECT_NEAR(t.position().x - from.x, 0, 1e-4);
    // The ground really covered in the last step, measured from the body's place.
    EXPECT_NEAR(anim->getFloat("GroundSpeed"), c.ground, 1e-3f);
    EXPECT_FLOAT_EQ(anim->getFloat("TurnSpeed"), c.turn);
    EXPECT_FLOAT_EQ(anim->getFloat("Speed"), c.animSpeed);
    EXPECT_EQ(anim->getBool("Moving"), c.moving);
    EXPECT_FLOAT_EQ(player->step_snd->pitch, c.pitch);
    EXPECT_EQ(player->step_snd->mute, c.muted);
  }
}

// Carried along with no push on the stick (a slide, a shove), the crocodile does not walk.
TEST_F(Movement, NoStepsWithoutAPush) {
  eng::Transform& t = player->transform();
  t.setPosition({0, 3, 0});
  stick(0, 0);
  step();
  for (int i = 0; i < 5; ++i) {
    t.setPosition(t.position() + eng::vec3(0, 0, 0.2f));
    step();
  }
  EXPECT_FLOAT_EQ(anim->getFloat("GroundSpeed"), 0);
  EXPECT_FALSE(anim->getBool("Moving"));
}

TEST_F(Movement, WalkingFollowsTheHeading) {
  player->transform().setEulerAngles({0, 90, 0});  // facing +X
  stick(0, 1);
  step();
  const eng::vec3 from = player->position();
  step(8);
  const eng::vec3 d = player->position() - from;
  EXPECT_GT(d.x, 9.5f);
  EXPECT_NEAR(d.z, 0, 1e-3);
}

TEST_F(Movement, AnimationSpeedFloorIsOneDuringTheBite) {
  stick(0, 0.5f);
  player->Attack();
  step();  // the trigger takes the animator into "Attack1"
  ASSERT_TRUE(anim->isInState(0, "Attack1"));
  step();
  EXPECT_FLOAT_EQ(anim->getFloat("Speed"), 1);  // 0.6 lifted to the floor of 1
}

TEST_F(Movement, JumpFliesAtTheTargetOnceUntilTheNextContact) {
  player->energy_refill_time = 1000;  // no refill muddles the prices
  const int energy = stat(StatType::energy);
  player->Jump();
  EXPECT_TRUE(player->jumping);
  EXPECT_EQ(stat(StatType::energy), energy - 5);
  EXPECT_TRUE(anim->isInState(0, "Jump"));
  EXPECT_FLOAT_EQ(anim->getFloat("Speed"), 1.2f);
  const eng::vec3 aim{0, 4, 3};  // the target sits 4 up and 3 ahead; jump_speed 1
  EXPECT_EQ(player->rb->velocity, aim);
  step();
  EXPECT_TRUE(sounded("jump"));

  player->rb->velocity = {0, 0, 0};
  player->Jump();  // still in the air: nothing, and free
  EXPECT_EQ(stat(StatType::energy), energy - 5);
  EXPECT_EQ(player->rb->velocity, eng::vec3(0, 0, 0));

  player->rb->useGravity = true;  // comes down on the ground: the contact ends the jump
  for (int i = 0; i < 40 && player->jumping; ++i) step();
  EXPECT_FALSE(player->jumping);
  player->Jump();
  EXPECT_TRUE(player->jumping);
  EXPECT_EQ(stat(StatType::energy), energy - 10);
}

TEST_F(Movement, JumpWithNoEnergyStillJumps) {
  player->Stats().SetCurrentValue(StatType::energy, 0);
  player->Jump();
  EXPECT_TRUE(player->jumping);
  EXPECT_EQ(stat(StatType::energy), 0);
}

TEST_F(Movement, JumpButtonAndKeyShareTheCooldown) {
  CD_Button* cd = sim->component<CD_Button>("Canvas/Jump");
  ASSERT_FLOAT_EQ(cd->time, 1);  // the player's Init gave it jump_cd
  player->energy_refill_time = 1000;
  press("Jump");
  EXPECT_TRUE(player->jumping);
  EXPECT_FALSE(cd->Ready());
  EXPECT_TRUE(shown("Canvas/Jump/CD"));
  const int energy = stat(StatType::energy);
  player->jumping = false;
  press("Jump");  // the button is locked: the key cannot get round it
  EXPECT_FALSE(player->jumping);
  EXPECT_EQ(stat(StatType::energy), energy);
  sim->stepSeconds(1);
  EXPECT_TRUE(cd->Ready());
  EXPECT_FALSE(shown("Canvas/Jump/CD"));
  press("Jump");
  EXPECT_TRUE(player->jumping);
}

TEST_F(Movement, DashDoublesForwardSpeedForItsTime) {
  const int energy = stat(StatType::energy);
  player->Dash();
  EXPECT_FLOAT_EQ(player->speed_multipler, 2);
  EXPECT_EQ(stat(StatType::energy), energy - 10);
  step(7);  // 0.875 s
  EXPECT_FLOAT_EQ(player->speed_multipler, 2);
  step();  // 1 s
  EXPECT_FLOAT_EQ(player->speed_multipler, 1);
}

TEST_F(Movement, OverlappingDashesExtendAndRestoreTheFactorFromBefore) {
  player->speed_multipler = 1.5f;  // whatever it was before the first dash
  player->Dash();
  step(4);  // 0.5 s in
  player->Dash();
  step(4);  // the first dash is over: the second holds the factor
  EXPECT_FLOAT_EQ(player->speed_multipler, 2);
  step(3);
  EXPECT_FLOAT_EQ(player->speed_multipler, 2);
  step();  // 1 s after the second dash
  EXPECT_FLOAT_EQ(player->speed_multipler, 1.5f);
  sim->stepSeconds(3);
  EXPECT_FLOAT_EQ(player->speed_multipler, 1.5f);
}

TEST_F(Movement, BiteHitsTheEnemyThatCameLast) {
  NPCBehaviour* zebra = animal("Zebra");
  NPCBehaviour* lion = animal("Lion");
  std::vector<NPCBehaviour*> told;
  player->OnAttackEnemy.add([&](NPCBehaviour* n) { told.push_back(n); });
  enter("Zebra");
  enter("Lion");
  enter("Pond");  // food in reach is never bitten
  player->Attack();
  EXPECT_EQ(lion->hp, 95);
  EXPECT_EQ(zebra->hp, 100);
  EXPECT_EQ(told, std::vector<NPCBehaviour*>{lion});
  step();
  EXPECT_TRUE(sounded("bite"));
  EXPECT_TRUE(anim->isInState(0, "Attack1"));

  lion->gameObject()->setActive(false);  // taken back into a pool while listed
  player->Attack();
  EXPECT_EQ(zebra->hp, 95);
  EXPECT_EQ(told, (std::vector<NPCBehaviour*>{lion, zebra}));
}

TEST_F(Movement, BiteWithNothingInReachOnlyShows) {
  bool told = false;
  player->OnAttackEnemy.add([&](NPCBehaviour*) { told = true; });
  enter("Meat");
  player->Attack();
  step();
  EXPECT_FALSE(told);
  EXPECT_TRUE(sounded("bite"));
  EXPECT_TRUE(anim->isInState(0, "Attack1"));
}

TEST_F(Movement, CriticalBitesFromLevelTwentyOne) {
  struct Case {
    int level;
    int minDoubles, maxDoubles;  // of 500 bites
  };
  for (const Case c : {Case{20, 0, 0}, Case{21, 70, 130}, Case{30, 70, 130}}) {
    SCOPED_TRACE(c.level);
    StaticData::PlayerLevel = c.level;
    NPCBehaviour* lion = animal("Lion");
    lion->hp = 1000000;
    enter("Lion");
    int doubles = 0;
    for (int i = 0; i < 500; ++i) {
      const int before = lion->hp;
      player->Attack();
      const int dealt = before - lion->hp;
      ASSERT_TRUE(dealt == 5 || dealt == 10) << dealt;
      doubles += dealt == 10;
    }
    EXPECT_GE(doubles, c.minDoubles);
    EXPECT_LE(doubles, c.maxDoubles);
  }
}

}  // namespace
