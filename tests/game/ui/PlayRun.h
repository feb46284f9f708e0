#pragma once
// The real play scene, headless at a fixed step and seed, started from progress the case
// writes first (as a saved game the run then reads).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Simulation.h"
#include "engine/core/Time.h"
#include "engine/platform/InputScript.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "tests/support/TestKinds.h"

namespace hudtest {

struct PlayRun {
  test::LogCapture logs;
  std::unique_ptr<eng::Simulation> sim;
  bool ok = false;
  std::string error;

  // `progress` edits the saved progress before the scene starts; by default the tutorial
  // counts as done, so the game runs at once. `devTools`: a development build run with --dev.
  explicit PlayRun(const std::function<void()>& progress = {}, bool tutorialDone = true, bool devTools = false) {
    StaticData::ResetRunState();
    eng::SimulationOptions o;
    o.content = TIDEMAW_CONTENT_DIR;
    o.seed = 1;
    o.dt = 0.02f;
    sim = std::make_unique<eng::Simulation>(o);
    sim->engine().app().setDevelopmentBuild(devTools);
    sim->engine().app().setDevelopmentTools(devTools);
    StaticData::Init();
    StaticData::TutorialCompleted = tutorialDone;
    if (progress) progress();
    StaticData::Save();
    StaticData::ResetRunState();  // the scene reads it back from the store
    ok = sim->load(MainConroller::kPlayScene, &error);
    if (ok) sim->step(2);
  }
  ~PlayRun() {
    sim.reset();
    StaticData::ResetRunState();
    eng::Time::setTimeScale(1);
  }
  eng::GameObject* find(const std::string& path) const {
    eng::GameObject* go = sim->find(path);
    EXPECT_NE(go, nullptr) << path;
    return go;
  }
  template <class T>
  T* get(const std::string& path) const {
    T* c = sim->component<T>(path);
    EXPECT_NE(c, nullptr) << path;
    return c;
  }
  bool shown(const std::string& path) const { return find(path) && find(path)->activeInHierarchy(); }
  // Down in the next frame, up in the one after, as a key or pad button would.
  void press(const std::string& button) {
    const int64_t next = eng::Time::frameCount();
    const std::string text = R"({"events": [{"frame": )" + std::to_string(next) + R"(, "button": ")" + button +
                             R"(", "down": true}, {"frame": )" + std::to_string(next + 1) + R"(, "button": ")" +
                             button + R"(", "down": false}]})";
    auto parsed = eng::InputScript::parse(text, "press");
    ASSERT_TRUE(parsed) << parsed.error;
    sim->engine().setInputScript(std::move(parsed.script));
    sim->step(2);
  }
};

}  // namespace hudtest
