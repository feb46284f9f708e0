/*
 * Builds a small simulated world for animator tests: a controller and a one-actor scene go into a
 * temporary directory, a Simulation loads them, and the actor's Animator is kept. The component
 * types registered at the end are those the scene names, and a call list is shared by the whole
 * process.
 */
#include "tests/anim/AnimTestKinds.h"

#include <stdexcept>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"

namespace animtest {

std::vector<std::string>& calls() {
  static std::vector<std::string> c;
  return c;
}

// animatorFields is raw JSON without a leading comma: "speed": 2 with controller Test gives
// "controller": "Test", "speed": 2. When empty, no comma is added, which keeps the JSON valid.
std::string AnimWorld::actorScene(const std::string& animatorFields, const std::string& controllerName) {
  return R"({"objects": [{"name": "Actor", "components": [
      {"type": "Animator", "controller": ")" + controllerName + "\"" + (animatorFields.empty() ? "" : ", " + animatorFields) + R"(},
      {"type": "TAnimReceiver"}, {"type": "TAnimBar"}],
    "children": [{"name": "Body", "components": [{"type": "TAnimBar"}], "children": [{"name": "Light"}]}]}]})";
}

void AnimWorld::writeContent(const test::TempDir& dir, const std::string& controller, const std::string& scene) {
  dir.write("animators/Test.json", controller);
  dir.write("scenes/anim.json", scene);
}

// The list is cleared before loading, so calls from an earlier world are gone.
AnimWorld::AnimWorld(const std::string& controller, const std::string& animatorFields, float dt) {
  calls().clear();
  writeContent(dir_, controller, actorScene(animatorFields));
  eng::SimulationOptions o;
  o.content = dir_.path();
  o.dt = dt;
  sim_ = std::make_unique<eng::Simulation>(o);
  std::string error;
  if (!sim_->load("anim", &error)) throw std::runtime_error("fixture scene did not load: " + error);
  animator_ = sim_->find("Actor")->getComponent<eng::Animator>();
}

AnimWorld::~AnimWorld() = default;

}  // namespace animtest

using animtest::TAnimBar;
using animtest::TAnimLog;
using animtest::TAnimReceiver;

TIDEMAW_COMPONENT(TAnimReceiver) {
  d.field("hits", &TAnimReceiver::hits);
  d.method("AE_Hit", &TAnimReceiver::AE_Hit);
  d.method("AE_Ping", &TAnimReceiver::AE_Ping);
}

TIDEMAW_COMPONENT(TAnimBar) {
  d.field("fill", &TAnimBar::fill);
  d.field("tint", &TAnimBar::tint);
  d.field("lit", &TAnimBar::lit);
  d.field("count", &TAnimBar::count);
}

TIDEMAW_STATE_BEHAVIOUR(TAnimLog) {
  d.field("label", &TAnimLog::label);
  d.field("sendOnEnter", &TAnimLog::sendOnEnter);
}
