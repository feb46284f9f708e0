#pragma once
// Kinds and a small world for the animation tests: a receiver of animation events, a kind
// with fields to animate, a state behaviour that logs its callbacks, and a temporary content
// folder holding one controller and one scene of a single animated object.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/StateBehaviour.h"
#include "engine/core/Component.h"
#include "engine/core/Simulation.h"
#include "tests/support/TestKinds.h"

namespace animtest {

// "AE_Hit(3)", "AE_Ping", "Log.enter" ...: every receiver and behaviour appends here.
std::vector<std::string>& calls();

class TAnimReceiver : public eng::Component {
 public:
  int hits = 0;
  void AE_Hit(int n) {
    hits += n;
    calls().push_back("AE_Hit(" + std::to_string(n) + ")");
  }
  void AE_Ping() { calls().push_back("AE_Ping"); }
};

// Stands in for a UI image or sprite: what clips animate by field name.
class TAnimBar : public eng::Component {
 public:
  float fill = 0;
  eng::Color tint{0.2f, 0.2f, 0.2f, 1};
  bool lit = false;
  int count = 0;
};

class TAnimLog : public eng::StateBehaviour {
 public:
  std::string label;
  std::string sendOnEnter;  // a method sent to the animator's object on entering
  void onStateEnter(eng::Animator& a, const eng::AnimatorStateInfo& s) override {
    note(a, s, "enter");
    if (!sendOnEnter.empty()) a.sendMessage(sendOnEnter, 2);
  }
  void onStateUpdate(eng::Animator& a, const eng::AnimatorStateInfo& s) override { note(a, s, "update"); }
  void onStateExit(eng::Animator& a, const eng::AnimatorStateInfo& s) override { note(a, s, "exit"); }

 private:
  void note(eng::Animator&, const eng::AnimatorStateInfo& s, const char* what) {
    calls().push_back(label + "(" + std::string(s.name) + ")." + what);
  }
};

// A content folder with animators/Test.json and scenes/anim.json. The scene's "Actor" has
// an Animator on that controller (more fields from `animatorFields`), a TAnimReceiver and a
// TAnimBar; its child "Body" has a TAnimBar and a child "Light".
class AnimWorld {
 public:
  explicit AnimWorld(const std::string& controller, const std::string& animatorFields = "", float dt = 0.02f);
  ~AnimWorld();

  eng::Simulation& sim() { return *sim_; }
  eng::Animator& animator() { return *animator_; }
  eng::GameObject& find(const std::string& path) { return *sim_->find(path); }
  template <class T>
  T& get(const std::string& path) {
    return *find(path).getComponent<T>();
  }
  void step(int frames = 1) { sim_->step(frames); }

  // Writes content/animators/NAME.json and content/scenes/NAME.json for tests of their own.
  static void writeContent(const test::TempDir& dir, const std::string& controller, const std::string& scene);
  static std::string actorScene(const std::string& animatorFields, const std::string& controllerName = "Test");

 private:
  test::TempDir dir_;
  std::unique_ptr<eng::Simulation> sim_;
  eng::Animator* animator_ = nullptr;
};

}  // namespace animtest
