/*
 * Runs a simulation on a temporary content folder and records the contact callbacks that objects
 * in it receive. The constructor writes the layer table, starts the simulation on that folder and
 * loads an empty scene, so objects can be made at once.
 */
#include "tests/physics/PhysicsLab.h"

#include <gtest/gtest.h>

#include "engine/core/Describe.h"
#include "engine/physics/Collider.h"

namespace test {

namespace {
std::string nameOf(const eng::Collider* c) { return c ? c->gameObject()->name() : "(none)"; }
}  // namespace

void TContactLog::onTriggerEnter(eng::Collider* other) { lines.push_back("enter " + nameOf(other)); }
void TContactLog::onTriggerExit(eng::Collider* other) { lines.push_back("exit " + nameOf(other)); }
void TContactLog::onCollisionEnter(const eng::Collision& c) {
  lines.push_back("hit " + nameOf(c.collider));
  // Only collisions are kept here, so once triggers are logged too, an index into hits no longer
  // matches one into lines.
  hits.push_back(c);
}

PhysicsLab::PhysicsLab() {
  dir_.write("layers.json", R"({ "layers": ["Default", "Ground", "Body", "Ghost", "Zone"],
                                 "collision": { "ignore": [["Ghost", "Ground"]] } })");
  eng::SimulationOptions o;
  o.content = dir_.path();
  sim_ = std::make_unique<eng::Simulation>(o);
  loadScene("empty", R"({ "objects": [] })");
}

PhysicsLab::~PhysicsLab() = default;

void PhysicsLab::loadScene(const std::string& name, const std::string& json) {
  dir_.write("scenes/" + name + ".json", json);
  std::string error;
  // ASSERT returns from this function only; the calling test carries on after the recorded
  // failure.
  ASSERT_TRUE(sim_->load(name, &error)) << error;
}

eng::GameObject* PhysicsLab::make(const std::string& name, eng::vec3 position, const std::string& layer) {
  eng::GameObject* go = sim_->scene().createObject(name);
  go->transform().setPosition(position);
  go->setLayer(sim_->engine().layers().layer(layer));
  return go;
}

}  // namespace test

using test::TContactLog;
// The empty body describes no fields.
TIDEMAW_COMPONENT(TContactLog) {}
