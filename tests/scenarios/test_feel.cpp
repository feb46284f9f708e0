// What a player sees and feels in the real play scene, headless at a fixed step and seed:
// animals come and go out of sight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Simulation.h"
#include "engine/ui/UiClick.h"
#include "engine/ui/UiModule.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/view/Camera.h"
#include "engine/view/FollowCamera.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/player/PlayerController.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/player/Indicator.h"
#include "game/ui/LevelBar.h"
#include "game/ui/InGamePopup.h"
#include "game/ui/PopupInfo.h"
#include "game/ui/ScreenSpace.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/HealthIndicator.h"
#include "game/wildlife/MonoPull.h"
#include "engine/platform/InputScript.h"
#include "game/wildlife/NPCBehaviour.h"
#include "tests/support/Progress.h"
#include "tests/support/TestKinds.h"

namespace {

using eng::vec3;

class Feel : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticData::ResetRunState();
    eng::SimulationOptions o;
    o.content = TIDEMAW_CONTENT_DIR;
    o.seed = 1;
    o.dt = 0.02f;
    sim = std::make_unique<eng::Simulation>(o);
    std::string error;
    test::completeTutorial();  // straight into the game
    ASSERT_TRUE(sim->load(MainConroller::kPlayScene, &error)) << error;
    player = sim->component<PlayerController>("Player");
    ASSERT_NE(player, nullptr);
  }
  void TearDown() override {
    sim.reset();
    StaticData::ResetRunState();
  }
  // Degrees between the camera's heading and the way to a point, on the ground plane.
  float offAxis(vec3 p) const {
    const eng::Transform& c = player->camera->transform();
    const vec3 f = c.forward(), d = p - c.position();
    const float a = std::atan2(d.x, d.z) - std::atan2(f.x, f.z);
    return std::fabs(std::remainder(a, 2 * float(M_PI))) * 180 / float(M_PI);
  }

  // Stands the crocodile on the ground at (x, z), facing `yaw` degrees (0 = +Z), and lets the
  // camera settle behind it.
  void placePlayer(float x, float z, float yaw) {
    const auto ground = eng::Physics::raycast({x, 200, z}, {0, -1, 0}, 400, eng::LayerMask::getMask({"Ground", "Water"}));
    ASSERT_TRUE(ground);
    player->transform().setPosition(ground->point + vec3(0, 0.2f, 0));
    player->transform().setRotation(glm::angleAxis(glm::radians(yaw), vec3(0, 1, 0)));
    eng::Physics::syncTransforms();
    camera()->Snap();
    sim->stepSeconds(1);
  }
  eng::FollowCamera* camera() { return sim->component<eng::FollowCamera>("PlayCamera"); }
  vec3 cameraAt() const { return player->camera->transform().position(); }
  // Something solid the camera is in or next to (its own target aside).
  std::string solidAround(vec3 at, float radius) const {
    for (const eng::Collider* c : eng::Physics::overlapSphere(at, radius, eng::LayerMask::getMask({"Default", "Canopy", "Animal"}))) {
      if (c->gameObject() != player->gameObject()) return c->gameObject()->path();
    }
    return {};
  }

  // Down in the next frame, up in the one after: as a key or pad button would.
  void press(const std::string& button) {
    const int64_t next = eng::Time::frameCount();
    const std::string text = R"({"events": [{"frame": )" + std::to_string(next) + R"(, "button": ")" + button +
                             R"(", "down": true}, {"frame": )" + std::to_string(next + 1) + R"(, "button": ")" + button +
                             R"(", "down": false}]})";
    auto parsed = eng::InputScript::parse(text, "press");
    ASSERT_TRUE(parsed) << parsed.error;
    sim->engine().setInputScript(std::move(parsed.script));
    sim->step(2);
  }
  // The first animal of a kind the spawner hands out, with the spawner set to that kind only.
  NPCBehaviour* spawned(const std::string& kind) {
    auto* spawner = BotController::Instance.get();
    spawner->keys = {kind};
    spawner->max_objects = 1;
    for (int i = 0; i < 500; ++i) {
      sim->step(1);
      for (NPCBehaviour* n : spawner->GetSpawnedObjects()) {
        if (n->gameObject()->name().find(kind) != std::string::npos) return n;
      }
    }
    return nullptr;
  }
  bool spawnedNow(const NPCBehaviour* n) const {
    const auto out = BotController::Instance->GetSpawnedObjects();
    return std::find(out.begin(), out.end(), n) != out.end();
  }

  test::LogCapture logs;
  std::unique_ptr<eng::Simulation> sim;
  PlayerController* player = nullptr;
};

// A 16:9 view at the camera's 60 degree field shows 46 degrees each side.
TEST_F(Feel, AnimalsAreSpawnedAndTakenBackOutOfTheCamerasView) {
  ASSERT_TRUE(player->camera);
  auto* spawner = BotController::Instance.get();
  std::vector<float> spawnedAt;
  spawner->OnSpawn.add([&](NPCBehaviour* n) { spawnedAt.push_back(offAxis(n->transform().position())); });
  std::vector<float> takenAt;
  std::vector<NPCBehaviour*> out;
  // Walk on so that animals fall behind.
  sim->engine().input().setAxis("Vertical", "test", 1);
  for (int i = 0; i < 50 * 30; ++i) {
    out = spawner->GetSpawnedObjects();
    sim->step(1);
    const auto now = spawner->GetSpawnedObjects();
    for (NPCBehaviour* n : out) {
      if (std::find(now.begin(), now.end(), n) == now.end() && !n->Dead()) takenAt.push_back(offAxis(n->transform().position()));
    }
  }
  ASSERT_GE(spawnedAt.size(), 14u);
  for (float a : spawnedAt) EXPECT_GT(a, 50.f) << "spawned in view";
  EXPECT_FALSE(takenAt.empty()) << "the walk leaves animals behind";
  for (float a : takenAt) EXPECT_GT(a, 50.f) << "taken back in view";
}

// Through the real path: a drag on the HUD's stick, the engine's input layer, the player. The
// stick's numbers reach the rules unchanged (no dead zone on a finger or a key).
TEST_F(Feel, TheOnScreenStickFeedsThePlayersRulesUnchanged) {
  sim->stepSeconds(0.5);
  auto* ui = sim->engine().module<eng::UiModule>();
  eng::vec2 centre, rim;
  ASSERT_TRUE(eng::ui::centreOf(*sim, "HUD/Stick", centre));
  // The stick's full deflection in screen pixels: one drag past the rim tells the scale.
  ui->injectPointer(true, centre);
  sim->step(1);
  ui->injectPointer(true, centre + eng::vec2(0, -100));
  sim->step(1);
  const float perPixel = sim->engine().input().axisRaw("Vertical") / 100.f;
  ASSERT_GT(perPixel, 0.f);
  struct Case {
    eng::vec2 drag;  // in stick fractions, +y up
    float speed;     // m/s forward (base 6, back 2.5)
    bool turns;
  };
  const Case cases[] = {
      {{0, 0.5f}, 3.0f, false},     // half a push is half the speed, not 2.47 m/s
      {{0.86f, 0}, 0.0f, true},     // past the 0.85 turning threshold as given
      {{0.8f, 0}, 0.0f, false},
      {{0, -1}, -2.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drag.x << "," << c.drag.y);
    ui->injectPointer(true, centre + eng::vec2(c.drag.x, -c.drag.y) / perPixel);
    const float yaw0 = std::atan2(player->transform().forward().x, player->transform().forward().z);
    sim->step(10);
    EXPECT_NEAR(player->joystic_value.x, c.drag.x, 1e-3f);
    EXPECT_NEAR(player->joystic_value.y, c.drag.y, 1e-3f);
    EXPECT_NEAR(player->motion_speed, c.speed, 1e-2f);
    const float yaw1 = std::atan2(player->transform().forward().x, player->transform().forward().z);
    EXPECT_EQ(std::fabs(std::remainder(yaw1 - yaw0, 2 * float(M_PI))) > 1e-3f, c.turns);
  }
  ui->injectPointer(false, centre);
  sim->step(2);
  EXPECT_EQ(player->motion_speed, 0.f);
}

// Where the camera at rest behind the crocodile would be inside something: it pulls in.
TEST_F(Feel, TheCameraNeverShowsTheInsideOfATreeOrTheWorldsEdge) {
  sim->stepSeconds(0.5);
  BotController::Instance->max_objects = 0;
  struct Case {
    const char* what;
    float x, z, yaw;
  };
  const Case cases[] = {
      {"backed up to a trunk (Acacia (2))", -93.65f, 104.0f, 180},
      {"a canopy behind and above", -93.65f, 101.5f, 180},
      {"the south edge behind", 0, -196, 0},
      {"the east edge behind", 196, 0, -90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    placePlayer(c.x, c.z, c.yaw);
    const vec3 at = cameraAt();
    EXPECT_EQ(solidAround(at, 0.3f), "") << "the camera is inside or against it";
    EXPECT_LT(std::fabs(at.x), 199.7f);
    EXPECT_LT(std::fabs(at.z), 199.7f);
    // Nothing solid between the crocodile and the camera either.
    const vec3 look = player->position() + vec3(0, camera()->lookHeight, 0);
    const auto hit = eng::Physics::raycast(look, glm::normalize(at - look), glm::length(at - look),
                                           eng::LayerMask::getMask({"Default", "Canopy", "Animal"}));
    EXPECT_FALSE(hit) << "hides behind " << (hit ? hit->gameObject()->path() : "");
  }
}

TEST_F(Feel, TheCameraKeepsOutOfBigAnimalsAndAboveTheWater) {
  sim->stepSeconds(0.5);
  BotController::Instance->max_objects = 0;
  placePlayer(0, 20, 0);
  eng::GameObject* elephant = MonoPull::Instance->Pop("Elephant");
  ASSERT_NE(elephant, nullptr);
  elephant->transform().setPosition(player->position() - player->transform().forward() * 6.5f);
  eng::Physics::syncTransforms();
  sim->stepSeconds(0.5);
  EXPECT_EQ(solidAround(cameraAt(), 0.3f), "") << "inside the elephant";
  MonoPull::Instance->Return(elephant, "Elephant");

  // In the middle of Pool (1), surface at 2.4 m, looking down and up as far as the orbit goes.
  placePlayer(28, 32, 0);
  for (float look : {-1.f, 1.f}) {
    SCOPED_TRACE(look);
    sim->engine().input().setAxis("Look Y", "test", look);
    float lowest = 1e9f;
    for (int i = 0; i < 100; ++i) {
      sim->step(1);
      lowest = std::min(lowest, cameraAt().y);
    }
    EXPECT_GE(lowest, 2.4f + 0.8f - 1e-3f) << "near the water's skin";
  }
}

// The flash of the fatal hit runs in real time: it does not freeze under the paused lose screen.
TEST_F(Feel, TheDamageFlashOfTheFatalHitFadesUnderTheLoseScreen) {
  sim->stepSeconds(0.5);
  eng::GameObject* flash = sim->find("HUD/DamageFlash");
  ASSERT_NE(flash, nullptr);
  player->TakeDamege(10000, nullptr);
  ASSERT_TRUE(player->Dead());
  EXPECT_EQ(eng::Time::timeScale(), 0.f) << "the lose screen pauses";
  EXPECT_TRUE(flash->activeSelf());
  sim->stepSeconds(0.6);  // frame time; game time stands still
  EXPECT_FALSE(flash->activeSelf());
  // And the crocodile dies on screen: its death plays out under the paused lose screen.
  auto* anim = sim->component<eng::Animator>("Player");
  ASSERT_NE(anim, nullptr);
  EXPECT_TRUE(anim->isInState(0, "Death"));
  sim->stepSeconds(1.5);
  EXPECT_GE(anim->currentState(0).normalizedTime, 1.f) << "played to its end";
}

// Beside the gold: the level and a bar of the gold toward the next one, "Level UP!" as it fills.
TEST_F(Feel, TheLevelBarShowsTheLevelAndTheWayToTheNextOne) {
  auto* label = sim->component<eng::Text>("HUD/Level/Label");
  auto* fill = sim->component<eng::Image>("HUD/Level/Bar/Fill");
  ASSERT_NE(label, nullptr);
  ASSERT_NE(fill, nullptr);
  StaticData::AddGold(50);  // level 1 asks for more than 100
  sim->step(1);
  EXPECT_EQ(label->text, "Lv 1");
  EXPECT_FLOAT_EQ(fill->fillAmount, 0.5f);
  StaticData::AddGold(60);  // 110: level 2, 10 of its 130 carried over
  ASSERT_EQ(StaticData::PlayerLevel, 2);
  sim->step(1);
  EXPECT_EQ(label->text, "Level UP!");
  EXPECT_FLOAT_EQ(fill->fillAmount, 1.f);
  MainConroller::Instance->Pause();  // a win screen may stop time: the moment still passes
  sim->stepSeconds(2.1);
  MainConroller::Instance->Play();
  EXPECT_EQ(label->text, "Lv 2");
  EXPECT_NEAR(fill->fillAmount, 10.f / 130.f, 1e-6f);
}

// Starving keeps the crocodile alive at 0 health, as the rules say; the health bar warns and the
// message line says so, as starving begins and again as health runs out.
TEST_F(Feel, StarvingIsShownOnTheHealthBarAndInAMessage) {
  BotController::Instance->max_objects = 0;
  auto* hp = sim->component<Indicator>("HUD/Stats/Health");
  auto* line = MainConroller::Instance->popup.get();
  ASSERT_NE(hp, nullptr);
  ASSERT_NE(line, nullptr);
  auto& stats = player->Stats();
  stats.AddValue(StatType::hunger, -1000);
  sim->stepSeconds(2.1);  // a hunger tick finds it empty
  EXPECT_TRUE(hp->Panic());
  ASSERT_TRUE(line->gameObject()->activeSelf());
  EXPECT_EQ(line->label->text, "Starving");

  line->Show("something else");
  stats.AddValue(StatType::health, -stats.GetCurrentValue(StatType::health) + 3);
  sim->stepSeconds(2.1);
  EXPECT_EQ(stats.GetCurrentValue(StatType::health), 0);
  EXPECT_FALSE(player->Dead()) << "alive until a hit";
  EXPECT_EQ(line->label->text, "Starving") << "said again as health runs out";
  EXPECT_TRUE(hp->Panic());

  stats.AddValue(StatType::hunger, 50);
  stats.AddValue(StatType::health, 30);
  sim->stepSeconds(2.1);
  EXPECT_FALSE(hp->Panic()) << "fed again";
}

// Floating labels shown together move apart, and none shows under the message line.
TEST_F(Feel, PopupsStackApartAndKeepOutOfTheMessageLine) {
  BotController::Instance->max_objects = 0;
  sim->stepSeconds(0.5);
  const vec3 at = player->position() + player->transform().forward() * 3.f + vec3(0, 2, 0);
  InGamePopup* a = InGamePopup::ShowFromPool(at, {1, 0, 0, 1}, "-10", 0);
  InGamePopup* b = InGamePopup::ShowFromPool(at, {1, 1, 0, 1}, "+15", 0);
  ASSERT_TRUE(a && b);
  sim->step(2);
  const float line = a->text->fontSize * a->text->characterSize * 0.1f * eng::kTextLineHeight;
  EXPECT_GE(b->transform().position().y - a->transform().position().y, line * 0.99f) << "the second starts a line above";

  if (eng::GameObject* box = sim->find("HUD/MissionBox")) box->setActive(false);  // only the message here
  // Labels where "Level UP!" shows are drawn below it while it is up, a stack of them still
  // apart, and float back to their own place once it has gone.
  PopupInfo* message = MainConroller::Instance->popup.get();
  message->Show("Level UP!");
  sim->step(1);
  eng::ScreenRect area;
  ASSERT_TRUE(message->TextArea(area));
  const eng::Transform& cam = player->camera->transform();
  ScreenPoint probe;
  ASSERT_TRUE(ProjectToScreen(cam.position() + cam.forward() * 12.f, probe));
  const vec3 there = cam.position() + cam.forward() * 12.f + cam.up() * ((probe.at.y - area.center().y) / probe.pixelsPerMetre);
  InGamePopup* c = InGamePopup::ShowFromPool(there, {1, 1, 1, 1}, "Health +10", 0);
  InGamePopup* d = InGamePopup::ShowFromPool(there, {1, 1, 0, 1}, "+15", 0);
  ASSERT_TRUE(c && d);
  auto drawn = [](InGamePopup* l) {
    ScreenPoint p;
    EXPECT_TRUE(ProjectToScreen(l->transform().position(), p));
    const eng::vec2 half = l->text->worldSize() * 0.5f * p.pixelsPerMetre;
    return eng::ScreenRect{p.at.x - half.x, p.at.y - half.y, 2 * half.x, 2 * half.y};
  };
  auto meet = [](const eng::ScreenRect& a, const eng::ScreenRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  };
  for (int i = 0; i < 10; ++i) {
    sim->step(1);
    EXPECT_FALSE(meet(drawn(c), area)) << "frame " << i << ": over the message";
    EXPECT_FALSE(meet(drawn(d), area)) << "frame " << i << ": over the message";
    EXPECT_FALSE(meet(drawn(c), drawn(d))) << "frame " << i << ": over each other";
  }
  message->gameObject()->setActive(false);
  sim->step(1);
  EXPECT_LT(drawn(c).y, area.y + area.h) << "back where it floats";
}

// A kill and a meal the way play makes them: bitten to death through the Attack button, the
// animal's own death reaches the spawner and on to the reward and the eat button; the Eat
// button eats it, and the spawner takes it back and tells of the meal.
TEST_F(Feel, AKillAndAMealGoThroughTheSpawnerAsInPlay) {
  NPCBehaviour* zebra = spawned("Zebra");
  ASSERT_NE(zebra, nullptr);
  BotController::Instance->max_objects = 0;
  int meals = 0;
  BotController::Instance->OnEated.add([&](NPCBehaviour* n) { meals += n == zebra; });
  zebra->hp = player->damage;  // one bite
  zebra->transform().setPosition(player->position() + player->transform().forward() * 2.6f);
  eng::Physics::syncTransforms();
  sim->step(2);
  const int gold = StaticData::GoldCurrent, hunger = player->Stats().GetCurrentValue(StatType::hunger);
  player->Stats().AddValue(StatType::hunger, -60);
  press("Attack");
  ASSERT_TRUE(zebra->Dead());
  EXPECT_EQ(StaticData::GoldCurrent, gold + zebra->reward) << "the kill reward";
  EXPECT_TRUE(sim->find("HUD/Actions/Eat")->activeSelf()) << "the corpse check";
  press("Eat");
  EXPECT_EQ(player->Stats().GetCurrentValue(StatType::hunger), hunger - 60 + 45);
  EXPECT_EQ(meals, 1);
  EXPECT_FALSE(spawnedNow(zebra)) << "taken back";
  EXPECT_FALSE(zebra->gameObject()->activeSelf());
}

// An animal's lives through the pool: its bar is full as it comes out and fades as it dies;
// one that died charging comes out charging again.
TEST_F(Feel, AnAnimalThatDiedChargingChargesAtOnceWhenHandedOutAgain) {
  NPCBehaviour* lion = spawned("Lion");
  ASSERT_NE(lion, nullptr);
  BotController::Instance->max_objects = 0;
  HealthIndicator* bar = lion->indicator.get();
  ASSERT_NE(bar, nullptr);
  sim->stepSeconds(1);
  EXPECT_FLOAT_EQ(bar->value(), 1.f);
  EXPECT_FLOAT_EQ(bar->sr_fill->color.a, 1.f) << "faded in";
  lion->ToBattleState();
  ASSERT_EQ(lion->state, NPCBehaviour::States::Agressive);
  lion->TakeDamage(1000);
  EXPECT_FLOAT_EQ(bar->value(), 0.f);
  sim->stepSeconds(1);
  EXPECT_FLOAT_EQ(bar->sr_fill->color.a, 0.f) << "faded out";

  // Taken back (as when the crocodile walks off) and handed out again.
  for (auto* n : {lion}) {
    BotController::NPCNode* node = nullptr;
    for (auto& each : BotController::Instance->all_inited_npc) {
      if (each->npc.get() == n) node = each.get();
    }
    ASSERT_NE(node, nullptr);
    BotController::Instance->ReturnInPull(node);
  }
  ASSERT_FALSE(lion->gameObject()->activeSelf());
  BotController::Instance->max_objects = 1;
  for (int i = 0; i < 200 && !spawnedNow(lion); ++i) sim->step(1);
  ASSERT_TRUE(spawnedNow(lion)) << "the same instance comes out again";
  EXPECT_EQ(lion->state, NPCBehaviour::States::Agressive) << "charging at once";
  EXPECT_TRUE(lion->Agrro());
  EXPECT_EQ(lion->hp, lion->max_hp);
  EXPECT_FLOAT_EQ(bar->value(), 1.f);
  sim->stepSeconds(1);
  EXPECT_FLOAT_EQ(bar->sr_fill->color.a, 1.f) << "full and shown";
}

// The action buttons name their keys after a key was pressed, their pad buttons after a pad
// was used, and nothing while the player plays by touch.
TEST_F(Feel, TheActionButtonsShowTheKeysOfTheDeviceLastUsed) {
  eng::Input& in = sim->engine().input();
  in.setButtonHint("Attack", eng::InputDevice::keyboard, "J");  // as the desktop bindings publish
  in.setButtonHint("Attack", eng::InputDevice::gamepad, "X");
  eng::GameObject* badge = sim->find("HUD/Actions/Attack/Hint");
  auto* text = sim->component<eng::Text>("HUD/Actions/Attack/Hint/Text");
  ASSERT_TRUE(badge && text);
  struct Case {
    eng::InputDevice device;
    bool shown;
    const char* text;
  };
  const Case cases[] = {{eng::InputDevice::none, false, ""},
                        {eng::InputDevice::keyboard, true, "J"},
                        {eng::InputDevice::gamepad, true, "X"},
                        {eng::InputDevice::touch, false, ""},
                        {eng::InputDevice::mouse, false, ""}};
  for (const Case& c : cases) {
    in.noteDevice(c.device);
    sim->step(1);
    EXPECT_EQ(badge->activeSelf(), c.shown) << int(c.device);
    EXPECT_EQ(text->text, c.text) << int(c.device);
  }
}

}  // namespace
