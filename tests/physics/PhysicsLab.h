#pragma once
// A small physics test bench: a content folder of its own (layers with a collision matrix,
// a terrain, scenes written by the test), a running simulation, and a component that logs
// every contact callback its object gets.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Simulation.h"
#include "engine/physics/Collision.h"
#include "tests/support/TestKinds.h"

namespace test {

// Logs "enter Other", "exit Other" and "hit Other" (other = the other collider's object).
class TContactLog : public eng::Component {
 public:
  std::vector<std::string> lines;
  std::vector<eng::Collision> hits;
  void onTriggerEnter(eng::Collider* other) override;
  void onTriggerExit(eng::Collider* other) override;
  void onCollisionEnter(const eng::Collision& c) override;
};

class PhysicsLab {
 public:
  // Layers: Default, Ground, Body, Ghost (passes through Ground), Zone.
  PhysicsLab();
  ~PhysicsLab();

  eng::Simulation& sim() { return *sim_; }
  const TempDir& dir() const { return dir_; }
  // Writes scenes/NAME.json and loads it; fails the test when it does not load.
  void loadScene(const std::string& name, const std::string& json);
  eng::GameObject* make(const std::string& name, eng::vec3 position, const std::string& layer = "Default");
  template <class T>
  T* add(eng::GameObject* go) {
    return go->addComponent<T>();
  }
  // Frames of 0.02 s: one physics step each.
  void steps(int n) { sim_->step(n); }

 private:
  TempDir dir_;
  std::unique_ptr<eng::Simulation> sim_;
};

}  // namespace test
