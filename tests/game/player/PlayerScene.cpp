/*
 * Builds a small play scene around the player for each test and gives the tests short ways to
 * drive it. SetUp loads the scene from the data folder beside this source and registers silent
 * clips under the names the player plays, so sounded() can ask for them by name. Stick and button
 * input goes through the engine, while enter and leave call the player's handlers directly. The
 * static run state is shared between tests, so it is reset before each load and again after the
 * simulation is gone.
 */
#include "tests/game/player/PlayerScene.h"

#include <filesystem>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "game/core/Sounder.h"
#include "game/core/StaticData.h"

namespace ptest {

void PlayerScene::SetUp() {
  sim.reset();  // one engine at a time, also when a test starts over
  StaticData::ResetRunState();
  eng::SimulationOptions o;
  o.content = std::filesystem::path(__FILE__).parent_path() / "data";
  o.dt = kDt;
  sim = std::make_unique<eng::Simulation>(o);
  std::string error;
  ASSERT_TRUE(sim->load("player", &error)) << error;
  player = sim->component<PlayerController>("Player");
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(PlayerController::Instance(), player) << "the play scene controller runs the player's Init";
  anim = sim->component<eng::Animator>("Player");

  // One-second clips under the names the player plays.
  for (const char* name : {"bite", "eat", "drink", "jump"}) {
    std::string e;
    eng::Asset<eng::AudioClip> clip;
    clip.name = name;
    // 1000 zero samples at 1000 per second on one channel: one second of silence.
    clip.ptr = eng::AudioClip::fromSamples(name, 1000, 1, std::vector<int16_t>(1000, 0), e);
    StaticData::Audio[name] = clip;
  }
  player->attack_snd.name = "bite";
  player->eat_snd.name = "eat";
  player->drink_snd.name = "drink";
  player->jump_snd.name = "jump";
}

void PlayerScene::TearDown() {
  // The simulation goes first, so its objects are torn down before the state they use is reset.
  sim.reset();
  StaticData::ResetRunState();
}

// A missing path is reported without stopping the test, and null is returned, so a caller still
// has to expect null.
eng::GameObject* PlayerScene::find(const std::string& path) const {
  eng::GameObject* go = sim->find(path);
  EXPECT_NE(go, nullptr) << path;
  return go;
}

Food* PlayerScene::food(const std::string& name) const { return sim->component<Food>(name); }

// Each call runs Init again and makes the animal uneatable, so fetch it once and set enable_to_eat
// afterwards where a test needs it.
NPCBehaviour* PlayerScene::animal(const std::string& name) const {
  NPCBehaviour* n = sim->component<NPCBehaviour>(name);
  n->Init();
  n->enable_to_eat = false;
  return n;
}

void PlayerScene::stick(float h, float v) {
  sim->engine().input().setAxis("Horizontal", "test", h);
  sim->engine().input().setAxis("Vertical", "test", v);
}

// Input between frames is cleared as a frame begins, so presses go through a script that the
// engine applies inside the frame, as devices feed it.
void PlayerScene::press(const std::string& button) {
  // If the count is 40, the button goes down in frame 40 and up in frame 41, and the two steps at
  // the end run both.
  const int64_t next = eng::Time::frameCount();
  const std::string text = R"({"events": [{"frame": )" + std::to_string(next) + R"(, "button": ")" + button +
                           R"(", "down": true}, {"frame": )" + std::to_string(next + 1) + R"(, "button": ")" + button +
                           R"(", "down": false}]})";
  auto parsed = eng::InputScript::parse(text, "press");
  ASSERT_TRUE(parsed) << parsed.error;
  sim->engine().setInputScript(std::move(parsed.script));
  step(2);
}

bool PlayerScene::sounded(const std::string& clip) const { return Sounder::Instance && Sounder::Instance->IsPlaying(clip); }

void PlayerScene::enter(const std::string& name) {
  player->Interractable_Enter(sim->find(name)->getComponent<IInterractable>());
}

void PlayerScene::leave(const std::string& name) {
  player->Interractable_Exit(sim->find(name)->getComponent<IInterractable>());
}

}  // namespace ptest
