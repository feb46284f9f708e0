// The follow camera on a small terrain: it settles behind and above its target at any frame
// rate, stays out of the ground whatever the orbit and the hills do, and swings round the
// target with a stick or a mouse drag, then back behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/view/FollowCamera.h"
#include "tests/support/TestKinds.h"

namespace {

using eng::vec3;

// 100 x 100 m, 11 x 11 samples. Rows run along +Z: flat at 2 m up to z = 50, then a slope of
// about 31 degrees, 6 m a row, up to 32 m at z = 100. The target starts on the flat at (50, 2, 40) looking down the slope
// (-Z), so the camera's resting place behind it is over the flat.
std::string terrainHeights() {
  std::string h;
  for (int r = 0; r < 11; ++r) {
    const double y = r <= 5 ? 0.05 : 0.05 + 0.15 * (r - 5);
    for (int c = 0; c < 11; ++c) h += (h.empty() ? "" : ", ") + std::to_string(y);
  }
  return h;
}

std::string scene(const std::string& cameraFields, bool withTarget) {
  return R"({ "objects": [
    { "name": "Ground", "components": [ { "type": "TerrainCollider", "size": [100, 40, 100],
        "columns": 11, "rows": 11, "heights": [)" + terrainHeights() + R"(] } ] },
    { "name": "Target", "position": [50, 2, 40], "rotation": [0, 180, 0] },
    { "name": "Cam", "position": [0, 30, 0], "components": [ { "type": "FollowCamera",)" +
         std::string(withTarget ? R"("target": "Target", )" : "") + R"("distance": 6, "height": 2.5, "lookHeight": 1)" +
         (cameraFields.empty() ? "" : ", " + cameraFields) + R"( } ] }
  ] })";
}

struct Rig {
  test::TempDir dir;
  std::unique_ptr<eng::Simulation> sim;
  eng::GameObject* target = nullptr;
  eng::GameObject* cam = nullptr;
  eng::FollowCamera* follow = nullptr;
  eng::TerrainCollider* ground = nullptr;

  explicit Rig(float dt = 0.02f, bool withTarget = true) {
    dir.write("scenes/follow.json", scene("", withTarget));
    eng::SimulationOptions o;
    o.content = dir.path();
    o.dt = dt;
    sim = std::make_unique<eng::Simulation>(o);
    std::string error;
    EXPECT_TRUE(sim->load("follow", &error)) << error;
    target = sim->find("Target");
    cam = sim->find("Cam");
    follow = sim->component<eng::FollowCamera>("Cam");
    ground = sim->component<eng::TerrainCollider>("Ground");
    sim->step(1);
  }
  eng::Input& input() { return sim->engine().input(); }
  // The camera's resting place: `distance` behind the target's heading and `height` above it.
  vec3 restingPlace() const {
    const vec3 f = target->transform().forward();
    const vec3 back = -glm::normalize(vec3(f.x, 0, f.z));
    return target->transform().position() + back * 6.0f + vec3(0, 2.5f, 0);
  }
  // Degrees the camera has swung round the target from straight behind it (positive: to the
  // target's left as seen from behind, which turns the view to the right).
  float swing() const {
    const vec3 f = target->transform().forward();
    const vec3 look = cam->transform().forward();
    return std::atan2(look.x, look.z) * 57.2958f - std::atan2(f.x, f.z) * 57.2958f;
  }
};

void expectNear(vec3 a, vec3 b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(FollowCamera, StartsAndSettlesBehindTheTarget) {
  Rig rig;
  expectNear(rig.cam->transform().position(), rig.restingPlace(), 1e-3f);  // no swoop in from afar
  const vec3 pivot = rig.target->transform().position() + vec3(0, 1, 0);
  expectNear(rig.cam->transform().forward(), glm::normalize(pivot - rig.cam->transform().position()), 1e-3f);

  // The target jumps aside and turns a quarter: the camera lags, then settles behind it again.
  rig.target->transform().setPosition({40, 2, 30});
  rig.target->transform().setEulerAngles({0, 90, 0});
  rig.sim->step(3);
  EXPECT_GT(glm::length(rig.cam->transform().position() - rig.restingPlace()), 1.0f) << "it follows smoothly";
  rig.sim->stepSeconds(2.5);
  expectNear(rig.cam->transform().position(), rig.restingPlace(), 0.01f);
  EXPECT_NEAR(rig.swing(), 0, 0.1f);
}

TEST(FollowCamera, TheSameMotionAtAnyFrameRate) {
  vec3 seen[3];
  const float steps[] = {0.01f, 0.02f, 0.04f};
  for (int i = 0; i < 3; ++i) {
    Rig rig(steps[i]);
    rig.target->transform().setPosition({40, 2, 30});
    rig.target->transform().setEulerAngles({0, 90, 0});
    rig.sim->step(int(std::lround(0.4f / steps[i])));  // whole frames: the same game time
    seen[i] = rig.cam->transform().position();
  }
  expectNear(seen[0], seen[1], 0.01f);
  expectNear(seen[2], seen[1], 0.01f);
}

TEST(FollowCamera, NeverBelowTheGround) {
  struct Case {
    const char* what;
    vec3 targetAt;
    float yaw;
    float lookY;  // held on the stick the whole time: -1 tilts the view down, 1 up
  };
  const Case cases[] = {
      {"looking down the slope from its foot: behind is up the hill", {50, 2, 52}, 180, 0},
      {"half way up, looking along it", {50, 6, 75}, 90, 0},
      {"pitched as low as it goes on the flat", {50, 2, 30}, 0, 1},
      {"pitched low, facing down the hill near its top", {50, 0, 90}, 180, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    vec3 at = c.targetAt;
    at.y = rig.ground->heightAt(at);
    rig.target->transform().setPosition(at);
    rig.target->transform().setEulerAngles({0, c.yaw, 0});
    rig.input().setAxis("Look Y", "test", c.lookY);
    for (int frame = 0; frame < 200; ++frame) {
      // It walks round a little too, and swings the camera round for half the time.
      rig.input().setAxis("Look X", "test", frame < 100 ? 0.5f : 0.0f);
      rig.target->transform().rotate({0, 0.5f, 0}, eng::Space::World);
      rig.sim->step(1);
      const vec3 p = rig.cam->transform().position();
      ASSERT_GE(p.y, rig.ground->heightAt(p) + 0.5f - 1e-3f) << "frame " << frame;
    }
  }
}

TEST(FollowCamera, PullsInFrontOfAHillBetween) {
  Rig rig;
  // At the hill's foot looking away from it: the resting place is inside the slope.
  rig.target->transform().setPosition({50, 2, 50});
  rig.target->transform().setEulerAngles({0, 180, 0});
  rig.follow->Snap();
  rig.sim->step(1);
  const vec3 pivot = rig.target->transform().position() + vec3(0, 1, 0);
  const float reach = glm::length(rig.cam->transform().position() - pivot);
  EXPECT_LT(reach, std::hypot(6.0f, 1.5f) - 0.5f) << "pulled in towards the target";
  EXPECT_GE(reach, 1.0f - 1e-3f) << "but no closer than minDistance";
}

TEST(FollowCamera, OrbitInputYawsAndReturns) {
  Rig rig;
  // Half a second of full right stick at 120 degrees a second.
  rig.input().setAxis("Look X", "test", 1);
  rig.sim->step(25);
  rig.input().setAxis("Look X", "test", 0);
  EXPECT_NEAR(rig.follow->yawOffset(), 60, 0.01f);
  rig.sim->stepSeconds(1);
  EXPECT_NEAR(rig.swing(), 60, 1) << "the view has turned right round the target";
  EXPECT_NEAR(rig.follow->yawOffset(), 60, 0.01f) << "held for the return delay";
  rig.sim->stepSeconds(5);
  EXPECT_NEAR(rig.follow->yawOffset(), 0, 0.5f) << "back behind the target";
  EXPECT_NEAR(rig.swing(), 0, 1);

  // The mouse turns it only while the drag button is held, by how far it moved.
  rig.input().setAxis("Mouse X", "test", 0.5f);
  rig.sim->step(1);
  EXPECT_NEAR(rig.follow->yawOffset(), 0, 0.5f);
  rig.input().setButton("Orbit", true);
  rig.sim->step(1);
  const float afterOne = rig.follow->yawOffset();
  rig.sim->step(1);
  EXPECT_NEAR(rig.follow->yawOffset() - afterOne, 0.5f * 12, 1e-3f);

  // Pitch stops at its limit.
  rig.input().setButton("Orbit", false);
  rig.input().setAxis("Look Y", "test", -1);
  rig.sim->stepSeconds(2);
  const float rest = std::atan2(1.5f, 6.0f) * 57.2958f;
  EXPECT_NEAR(rig.follow->pitchOffset(), 65 - rest, 1e-3f);
}

TEST(FollowCamera, AMissingTargetIsOneLine) {
  test::LogCapture log;
  Rig rig(0.02f, false);
  rig.sim->step(5);
  const auto lines = std::count_if(log.lines().begin(), log.lines().end(),
                                   [](const std::string& l) { return l.find("FollowCamera") != std::string::npos; });
  EXPECT_EQ(lines, 1) << log.joined();
  EXPECT_TRUE(log.has("\"Cam\": FollowCamera has no target; it stays put"));
  EXPECT_EQ(rig.cam->transform().position(), vec3(0, 30, 0));
}

}  // namespace
