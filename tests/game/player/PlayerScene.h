#pragma once
// The fixture scene tests/game/player/data/scenes/player.json, loaded fresh for each test with
// a fresh run state, a fixed step of 1/8 s (exact in binary, so waits and sums land exactly)
// and named test clips for the sound player.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Simulation.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/Food.h"
#include "game/wildlife/NPCBehaviour.h"
#include "tests/support/TestKinds.h"

namespace ptest {

inline constexpr float kDt = 0.125f;

class PlayerScene : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  eng::GameObject* find(const std::string& path) const;
  Food* food(const std::string& name) const;
  NPCBehaviour* animal(const std::string& name) const;  // Init done: alive, reports Enemy
  // Axes as the joystick feeds them.
  void stick(float h, float v);
  void press(const std::string& button);  // down in the next frame, up in the one after (two frames)
  void step(int frames = 1) { sim->step(frames); }
  bool sounded(const std::string& clip) const;
  bool shown(const std::string& path) const { return find(path)->activeInHierarchy(); }
  int stat(StatType t) const { return player->Stats().GetCurrentValue(t); }
  // Puts a thing straight into the reach, as the sensor would.
  void enter(const std::string& name);
  void leave(const std::string& name);

  test::LogCapture logs;  // the fixture lacks a pool and a few other parts on purpose
  std::unique_ptr<eng::Simulation> sim;
  PlayerController* player = nullptr;
  eng::Animator* anim = nullptr;
};

}  // namespace ptest
