// The health bar: value as the fill's x scale, fades in and out over anim_time, and turns to
// the player's camera about the vertical only.
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/ui/SpriteRenderer.h"
#include "engine/view/Camera.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/HealthIndicator.h"
#include "tests/game/ui/SceneRun.h"

namespace {

const std::filesystem::path kBarData = std::filesystem::path(__FILE__).parent_path() / "data";

struct BarScene : f1::SceneRun {
  HealthIndicator* bar = nullptr;
  eng::Transform* fill = nullptr;
  eng::SpriteRenderer* fillSprite = nullptr;
  eng::SpriteRenderer* back = nullptr;
  eng::Transform* cam = nullptr;
  explicit BarScene(float dt = f1::kDt) : SceneRun(kBarData, "f1_health_bar", {}, dt) {
    if (!ok) return;
    PlayerController::instance = get<PlayerController>("Player");  // what the player's Init does
    bar = get<HealthIndicator>("Bar");
    fill = &find("Bar/Fill")->transform();
    fillSprite = get<eng::SpriteRenderer>("Bar/Fill");
    back = get<eng::SpriteRenderer>("Bar/Back");
    cam = &find("Player/Cam")->transform();
  }
};

TEST(HealthBar, ValueScalesTheFillFromTheFirstInit) {
  BarScene s;
  ASSERT_TRUE(s.ok) << s.error;
  s.bar->Init();
  EXPECT_TRUE(s.bar->inited);
  EXPECT_EQ(s.bar->fill_trans.get(), s.fill);
  EXPECT_FLOAT_EQ(s.bar->base_x_scale, 2);
  const struct {
    float value;
    float x;
  } cases[] = {{1, 2}, {0.5f, 1}, {0, 0}, {0.25f, 0.5f}, {1.5f, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    s.bar->value(c.value);
    EXPECT_EQ(s.fill->localScale(), eng::vec3(c.x, 1, 1)) << "y and z become 1";
    EXPECT_FLOAT_EQ(s.bar->value(), c.value);
  }
  // A second Init (the next spawn) keeps the full-health scale of the first.
  s.bar->value(0.5f);
  s.bar->Init();
  s.bar->value(1);
  EXPECT_FLOAT_EQ(s.fill->localScale().x, 2);

  // The fill's transform is held weakly through its object, and dumps as the object's path.
  EXPECT_NE(s.sim->dump().dump().find("\"fill_trans\":\"Bar/Fill\""), std::string::npos);
  eng::destroy(s.find("Bar/Fill"));
  s.step();
  EXPECT_EQ(s.bar->fill_trans.get(), nullptr);
  s.bar->value(0.3f);  // nothing left to scale: no harm
  EXPECT_FLOAT_EQ(s.bar->value(), 0.3f);
}

TEST(HealthBar, FadesInAndOutOverAnimTime) {
  BarScene s;
  ASSERT_TRUE(s.ok) << s.error;
  s.bar->Show();
  const float in[] = {0.25f, 0.5f, 0.75f, 1};  // frames of 1/8 s over 0.5 s
  for (float a : in) {
    s.step();
    EXPECT_EQ(s.fillSprite->color, (eng::Color{1, 1, 1, a}));
    EXPECT_EQ(s.back->color, (eng::Color{1, 1, 1, a}));
  }
  s.step(2);
  EXPECT_FLOAT_EQ(s.fillSprite->color.a, 1) << "ended";
  s.bar->Hide();
  const float out[] = {0.75f, 0.5f, 0.25f, 0};
  for (float a : out) {
    s.step();
    EXPECT_FLOAT_EQ(s.fillSprite->color.a, a);
    EXPECT_FLOAT_EQ(s.back->color.a, a);
  }
  s.step(2);
  EXPECT_FLOAT_EQ(s.back->color.a, 0);
  EXPECT_TRUE(s.find("Bar")->activeSelf()) << "hidden by transparency, never switched off";
}

TEST(HealthBar, NoAnimTimeLeavesTheColoursAlone) {
  BarScene s;
  ASSERT_TRUE(s.ok) << s.error;
  s.bar->anim_time = 0;
  s.bar->Show();
  s.step(3);
  s.bar->Hide();
  s.step(3);
  EXPECT_EQ(s.fillSprite->color, (eng::Color{1, 0, 0, 0.3f}));
  EXPECT_EQ(s.back->color, (eng::Color{0.2f, 0.2f, 0.2f, 0.3f}));
}

TEST(HealthBar, FacesTheCameraAboutTheVerticalOnly) {
  BarScene s;
  ASSERT_TRUE(s.ok) << s.error;
  const eng::vec3 bar(10, 2, 10);
  const struct {
    const char* what;
    eng::vec3 camera;
  } cases[] = {
      {"level with it", bar + eng::vec3(3, 0, 4)},
      {"from high above", bar + eng::vec3(-0.3f, 40, 0.4f)},
      {"from below", bar + eng::vec3(0, -5, -2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s.cam->setPosition(c.camera);
    s.cam->lookAt(bar);
    s.step();
    const eng::Transform& t = s.find("Bar")->transform();
    eng::vec3 want = c.camera - bar;
    want.y = 0;
    want = glm::normalize(want);
    EXPECT_NEAR(glm::distance(t.forward(), want), 0, 1e-5f);
    EXPECT_NEAR(glm::distance(t.up(), eng::vec3(0, 1, 0)), 0, 1e-5f) << "no tilt, no roll";
  }
  // Straight above any heading would do: it keeps the last one rather than spin.
  const eng::quat before = s.find("Bar")->transform().rotation();
  s.cam->setPosition(bar + eng::vec3(0, 30, 0));
  s.cam->lookAt(bar, eng::vec3(0, 0, 1));
  s.step();
  const eng::quat after = s.find("Bar")->transform().rotation();
  EXPECT_NEAR(std::fabs(glm::dot(before, after)), 1, 1e-6f);
}

// Out of the camera's view nobody sees which way it faces: it is left as it is, and turned
// again once the camera looks its way.
TEST(HealthBar, OutOfViewItIsNotTurned) {
  BarScene s;
  ASSERT_TRUE(s.ok) << s.error;
  const eng::vec3 bar(10, 2, 10);
  s.cam->setPosition(bar + eng::vec3(0, 0, 200));
  s.cam->lookAt(bar + eng::vec3(0, 0, 400));  // away from the bar
  s.step(2);
  const eng::quat before = s.find("Bar")->transform().rotation();
  s.cam->setPosition(bar + eng::vec3(150, 0, 150));
  s.step(2);
  EXPECT_EQ(s.find("Bar")->transform().rotation(), before);
  s.cam->lookAt(bar);
  s.step(2);
  EXPECT_NEAR(glm::distance(s.find("Bar")->transform().forward(), glm::normalize(eng::vec3(1, 0, 1))), 0, 1e-5f);
}

TEST(HealthBar, AMissingFillOrCameraIsLoggedOnce) {
  BarScene s;
  ASSERT_TRUE(s.ok) << s.error;
  PlayerController::instance = nullptr;
  s.step(5);
  EXPECT_EQ(s.logs.lines().size(), 1u) << s.logs.joined();
  EXPECT_TRUE(s.logs.has("Bar")) << s.logs.joined();
  s.bar->sr_fill = nullptr;
  s.logs.clear();
  s.bar->Init();
  s.bar->Init();  // the next spawn
  s.bar->value(0.5f);
  EXPECT_FALSE(s.bar->inited);
  EXPECT_TRUE(s.logs.has("Bar: HealthIndicator has no sr_fill")) << s.logs.joined();
  EXPECT_EQ(s.logs.lines().size(), 1u) << "told once, not at every spawn";
  EXPECT_EQ(s.fill->localScale(), eng::vec3(2, 0.5f, 0.3f)) << "untouched";
}

}  // namespace
