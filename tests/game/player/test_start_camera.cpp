// Mission start markers move the player before the first frame; the pan-and-zoom camera moves
// its object from the screen edges, the keys and the wheel, and a switch that is off stops all
// of its own movement.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Simulation.h"
#include "engine/core/Transform.h"
#include "game/core/StaticData.h"
#include "game/player/CameraController.h"
#include "tests/support/TestKinds.h"

namespace {

// Writes the scene text where the simulation looks for scenes and loads it by name. A failed load
// is only an EXPECT, so the simulation comes back even then and the test goes on. Callers declare
// the TempDir before the simulation, so the simulation is destroyed first.
std::unique_ptr<eng::Simulation> load(const test::TempDir& dir, const std::string& name, const std::string& text) {
  dir.write("scenes/" + name + ".json", text);
  eng::SimulationOptions o;
  o.content = dir.path();
  // 1/8 has an exact binary form, so 10 units a second gives exactly 1.25 a frame. The camera
  // tests that compare whole vectors with EXPECT_EQ depend on that.
  o.dt = 0.125f;
  auto sim = std::make_unique<eng::Simulation>(o);
  std::string error;
  EXPECT_TRUE(sim->load(name, &error)) << error;
  return sim;
}

TEST(PlayerStartPosition, MovesThePlayerOnlyForItsMission) {
  // Marks: A for mission 3, B for mission 0, C and D both for mission 7 (the later one wins).
  const char* scene = R"({ "objects": [
    { "name": "Player", "position": [1, 2, 3] },
    { "name": "A", "position": [10, 0, 0], "rotation": [0, 90, 0] },
    { "name": "B", "position": [20, 0, 0], "rotation": [0, 180, 0] },
    { "name": "C", "position": [30, 0, 0] },
    { "name": "D", "position": [40, 1, 0], "rotation": [0, -90, 0] },
    { "name": "Starts", "components": [
      { "type": "PlayerStartPosition", "startPosition": "A", "levelNumber": 3 },
      { "type": "PlayerStartPosition", "startPosition": "B", "levelNumber": 0 },
      { "type": "PlayerStartPosition", "startPosition": "C", "levelNumber": 7 },
      { "type": "PlayerStartPosition", "startPosition": "D", "levelNumber": 7 } ] } ] })";
  struct Case {
    int mission;
    eng::vec3 at;
    float yaw;
  };
  // Mission 4 has no marker, so the player keeps the scene's own place and yaw 0. Mission 7 has
  // two, and D, listed after C, decides: {40, 1, 0} facing -90.
  const Case cases[] = {{3, {10, 0, 0}, 90}, {0, {20, 0, 0}, 180}, {7, {40, 1, 0}, -90}, {4, {1, 2, 3}, 0}};
  test::LogCapture quiet;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mission);
    // The run state is static and outlives each simulation, so a case must reset it before
    // choosing its mission, and choose the mission before the scene loads.
    StaticData::ResetRunState();
    StaticData::MissionLevel = c.mission;
    test::TempDir dir;
    auto sim = load(dir, "starts", scene);
    eng::GameObject* player = sim->find("Player");
    EXPECT_EQ(player->transform().position(), eng::vec3(1, 2, 3));  // loading alone moves nothing
    sim->step();  // the move comes before the first frame's work
    const eng::vec3 p = player->transform().position();
    EXPECT_NEAR(glm::distance(p, c.at), 0, 1e-4);
    const eng::vec3 fwd = player->transform().forward();
    // atan2(x, z) measures yaw from +z towards +x: forward (0, 0, 1) gives 0 and (1, 0, 0) gives
    // 90.
    const float yaw = glm::degrees(std::atan2(fwd.x, fwd.z));
    // remainder folds the difference into -180..180, so equal headings match whichever sign atan2
    // gives. For mission 0 a yaw of -180 against the wanted 180 differs by -360, which folds to 0.
    EXPECT_NEAR(std::remainder(yaw - c.yaw, 360.0f), 0, 1e-3);
  }
  StaticData::ResetRunState();
}

// A scene with a single camera object, driven through the simulation's own input. Tests set
// pointer and axes, then step one frame at a time and look at the displacement and at the
// controller's factors.
class Camera : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = load(dir, "camera", R"({ "objects": [ { "name": "Cam", "components": [ { "type": "CameraController" } ] } ] })");
    cam = sim->component<CameraController>("Cam");
    // The middle of the screen lies outside every edge band, so a test starts with no panning from
    // the pointer.
    point({640, 360});
  }
  void point(eng::vec2 p) { sim->engine().input().movePointer(p); }
  // Sets all three axes at once, so nothing is left over from an earlier case. The values hold
  // over later frames until they are set again.
  void axes(float h, float v, float wheel) {
    eng::Input& in = sim->engine().input();
    in.setAxis("Horizontal", "keyboard", h);
    in.setAxis("Vertical", "keyboard", v);
    in.setAxis("Mouse ScrollWheel", "mouse", wheel);
  }
  // How far one frame (1/8 s) moves the camera.
  eng::vec3 moveOneFrame() {
    const eng::vec3 from = cam->transform().position();
    sim->step();
    return cam->transform().position() - from;
  }

  // Members are destroyed in reverse order, so the simulation goes before the folder it loaded
  // from. The camera pointer is borrowed from the simulation.
  test::TempDir dir;
  std::unique_ptr<eng::Simulation> sim;
  CameraController* cam = nullptr;
};

TEST_F(Camera, EdgesKeysAndWheelMoveItAlongTheWorldAxes) {
  // 10 units a second at 1/8 s a frame: 1.25 a frame per factor. Screen 1280 x 720, bands 10 px.
  struct Case {
    const char* what;
    eng::vec2 pointer;
    float h, v, wheel;
    bool combined;
    eng::vec3 move;
  };
  // Pointer y counts down from the top, so 715 is in the bottom band. With left band and keys
  // combined, x is -1 + 1 = 0 and z is 0.5 * 1.25 = 0.625. With keys replacing the band, x is 0.5
  // * 1.25 = 0.625, while z has no key pressed and keeps the bottom band's -1.25. A wheel value of
  // 0.1 already counts as a full factor.
  const Case cases[] = {
      {"pointer in the middle, nothing pressed", {640, 360}, 0, 0, 0, true, {0, 0, 0}},
      {"left band", {5, 360}, 0, 0, 0, true, {-1.25f, 0, 0}},
      {"right band starts 10 px from the edge", {1270, 360}, 0, 0, 0, true, {1.25f, 0, 0}},
      {"just inside the right band's border", {1269, 360}, 0, 0, 0, true, {0, 0, 0}},
      {"bottom band pans back", {640, 715}, 0, 0, 0, true, {0, 0, -1.25f}},
      {"top band pans ahead", {640, 0}, 0, 0, 0, true, {0, 0, 1.25f}},
      {"keys add to the band", {5, 360}, 1, 0.5f, 0, true, {0, 0, 0.625f}},
      {"keys replace the band", {5, 715}, 0.5f, 0, 0, false, {0.625f, 0, -1.25f}},
      {"wheel down raises", {640, 360}, 0, 0, -0.1f, true, {0, 1.25f, 0}},
      {"wheel up lowers", {640, 360}, 0, 0, 0.1f, true, {0, -1.25f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The camera is shared by all the cases, so each one sets the switch afresh.
    cam->CombinedMovement = c.combined;
    point(c.pointer);
    axes(c.h, c.v, c.wheel);
    const eng::vec3 d = moveOneFrame();
    EXPECT_NEAR(d.x, c.move.x, 1e-4);
    EXPECT_NEAR(d.y, c.move.y, 1e-4);
    EXPECT_NEAR(d.z, c.move.z, 1e-4);
    // The stored vector is the frame's finished displacement, with speed and time step already in
    // it, not the bare factors.
    EXPECT_NEAR(glm::distance(cam->_moveVector, c.move), 0, 1e-4);
  }
}

TEST_F(Camera, SwitchedOffPanAndZoomClearTheirFactors) {
  point({5, 715});  // left and bottom bands
  axes(0, 0, -0.1f);
  moveOneFrame();
  // All three factors must be non-zero first, or the checks below for cleared factors would pass
  // without anything having been cleared.
  ASSERT_EQ(cam->_xMove, -1);
  ASSERT_EQ(cam->_zMove, -1);
  ASSERT_EQ(cam->_yMove, 1);

  // The pointer stays in the corner and the wheel keeps its value for the rest of the test, so
  // from here on only the switches change what moves.
  cam->MoveEnabled = false;
  EXPECT_EQ(moveOneFrame(), eng::vec3(0, 1.25f, 0));  // only the wheel moves it
  EXPECT_EQ(cam->_xMove, 0);
  EXPECT_EQ(cam->_zMove, 0);

  cam->MoveEnabled = true;
  cam->ZoomEnabled = false;
  // Panning is back at once from the unchanged pointer. Each axis gets its full 1.25, so a
  // diagonal pan is not shortened to the speed of a straight one.
  EXPECT_EQ(moveOneFrame(), eng::vec3(-1.25f, 0, -1.25f));
  EXPECT_EQ(cam->_yMove, 0);

  cam->EnableControls(false);
  EXPECT_EQ(moveOneFrame(), eng::vec3(0, 0, 0));
  EXPECT_FALSE(cam->CombinedMovement);
  // Switching on sets all three flags and does not restore what was there before: zoom was already
  // off when the controls were disabled, yet it comes back on.
  cam->EnableControls(true);
  EXPECT_TRUE(cam->ZoomEnabled && cam->MoveEnabled && cam->CombinedMovement);
}

}  // namespace
