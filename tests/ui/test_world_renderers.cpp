// The list of world-space renderers: in the order they came live (their draw order among
// equal sorting orders) through any mix of switching off, on, and destroying, and it does not
// grow with renderers gone.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/core/Simulation.h"
#include "engine/ui/SpriteRenderer.h"
#include "engine/ui/UiModule.h"
#include "tests/support/TestKinds.h"

namespace {

std::vector<eng::WorldRenderer*> listed(const eng::UiModule& ui) {
  std::vector<eng::WorldRenderer*> out;
  for (const auto& r : ui.worldRenderers()) {
    if (eng::WorldRenderer* w = r.get()) out.push_back(w);
  }
  return out;
}

}  // namespace

TEST(WorldRenderers, ListedInTheOrderTheyCameLiveThroughAnyChurn) {
  eng::Simulation sim(test::options());
  auto* ui = sim.engine().module<eng::UiModule>();
  ASSERT_NE(ui, nullptr);
  std::vector<eng::GameObject*> objects;
  std::vector<eng::WorldRenderer*> expected;  // what should be listed, in order
  for (int i = 0; i < 300; ++i) {
    eng::GameObject* go = sim.scene().createObject("R" + std::to_string(i));
    expected.push_back(go->addComponent<eng::SpriteRenderer>());
    objects.push_back(go);
  }
  ASSERT_EQ(listed(*ui), expected);
  std::mt19937 rng(3);
  auto any = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int step = 0; step < 2000 && !objects.empty(); ++step) {
    const std::size_t i = any(objects.size());
    eng::GameObject* go = objects[i];
    auto* r = go->getComponent<eng::SpriteRenderer>();
    const bool live = r->isActiveAndEnabled();
    switch (any(4)) {
      case 0:  // the renderer switched
        r->setEnabled(!r->enabled());
        break;
      case 1:  // its object switched
        go->setActive(!go->activeSelf());
        break;
      case 2:  // both on again
        r->setEnabled(true);
        go->setActive(true);
        break;
      default:
        if (any(8) == 0) {
          sim.scene().destroy(go);
          sim.scene().flushDestroyed();
          objects.erase(objects.begin() + std::ptrdiff_t(i));
        }
        break;
    }
    const bool nowLive = std::find(objects.begin(), objects.end(), go) != objects.end() && r->isActiveAndEnabled();
    if (live && !nowLive) std::erase(expected, r);
    if (!live && nowLive) expected.push_back(r);
    ASSERT_EQ(listed(*ui), expected) << "after step " << step;
  }
}

TEST(WorldRenderers, GoneRenderersDoNotPileUp) {
  eng::Simulation sim(test::options());
  auto* ui = sim.engine().module<eng::UiModule>();
  std::vector<eng::GameObject*> objects;
  for (int i = 0; i < 1000; ++i) {
    objects.push_back(sim.scene().createObject("R"));
    objects.back()->addComponent<eng::SpriteRenderer>();
  }
  // All but the last go, first to last (a teardown's order).
  for (int i = 0; i < 999; ++i) sim.scene().destroy(objects[i]);
  sim.scene().flushDestroyed();
  ASSERT_EQ(listed(*ui).size(), 1u);
  EXPECT_LT(ui->worldRenderers().size(), 40u);
  // Switching one on and off for ever stays small too.
  auto* last = objects.back()->getComponent<eng::SpriteRenderer>();
  for (int i = 0; i < 1000; ++i) last->setEnabled(i % 2 == 1);
  EXPECT_LT(ui->worldRenderers().size(), 40u);
  EXPECT_EQ(listed(*ui), std::vector<eng::WorldRenderer*>{last});
}

// Only renderers that face the camera are walked each frame; one switched to face it (in the
// frame it came live, or later by setFaceCamera) or switched back on turns, one switched off
// facing or disabled stays as it was.
TEST(WorldRenderers, FacingTheCameraFollowsTheFlagAndTheSwitches) {
  eng::Simulation sim(test::options());
  auto* ui = sim.engine().module<eng::UiModule>();
  eng::GameObject* cam = sim.scene().createObject("Cam");
  cam->transform().setPosition({0, 0, -10});
  ui->setCamera(cam);
  auto make = [&](const char* name, float x) {
    eng::GameObject* go = sim.scene().createObject(name);
    go->transform().setPosition({x, 0, 0});
    return go->addComponent<eng::SpriteRenderer>();
  };
  eng::SpriteRenderer* early = make("Early", 5);
  early->faceCamera = true;  // set as it came live, before the frame's ui hook
  eng::SpriteRenderer* later = make("Later", -5);
  eng::SpriteRenderer* off = make("Off", 3);
  off->faceCamera = true;
  eng::SpriteRenderer* disabled = make("Disabled", -3);
  disabled->faceCamera = true;
  disabled->setEnabled(false);
  sim.step();
  auto faces = [&](const eng::WorldRenderer* r) {
    const eng::vec3 away = r->transform().position() - cam->transform().position();
    const eng::vec3 z = r->transform().rotation() * eng::vec3(0, 0, 1);
    return glm::dot(glm::normalize(eng::vec3(away.x, 0, away.z)), z) > 0.999f;
  };
  EXPECT_TRUE(faces(early));
  EXPECT_FALSE(faces(later));
  EXPECT_TRUE(faces(off));
  EXPECT_FALSE(faces(disabled));

  later->setFaceCamera(true);
  off->faceCamera = false;
  off->transform().setRotation(eng::quat(1, 0, 0, 0));
  sim.step();
  EXPECT_TRUE(faces(later));
  EXPECT_FALSE(faces(off)) << "no longer facing: left as code put it";

  disabled->setEnabled(true);
  cam->transform().setPosition({0, 0, 10});  // the others turn round with it
  sim.step();
  EXPECT_TRUE(faces(disabled));
  EXPECT_TRUE(faces(early));
  EXPECT_TRUE(faces(later));
}
