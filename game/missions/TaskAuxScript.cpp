/*
 * Moves one sphere trigger between mission places and tracks whether the player is inside it.
 * SetMission checks the id against radiuses, the list that decides which ids are valid, then
 * either lifts the zone requirement or hands over to Activate, which places and sizes the sphere.
 * After that the trigger callbacks keep correct_zone current, and update turns the arrow toward
 * this object's own position. positions and special_names may be shorter than radiuses, so their
 * lengths are checked separately.
 */
#include "game/missions/TaskAuxScript.h"

#include <cstdio>

#include "engine/core/Describe.h"
#include "engine/core/Log.h"
#include "engine/physics/SphereCollider.h"
#include "game/missions/TaskController.h"

TIDEMAW_COMPONENT(TaskAuxScript) {
  d.field("arrow", &TaskAuxScript::arrow);
  d.field("correct_zone", &TaskAuxScript::correct_zone);
  d.field("positions", &TaskAuxScript::positions);
  d.field("radiuses", &TaskAuxScript::radiuses);
  d.field("special_names", &TaskAuxScript::special_names);
  d.field("tmpVect3", &TaskAuxScript::tmpVect3);
  d.field("ID", &TaskAuxScript::ID);
  d.method("SetMission", &TaskAuxScript::SetMission);
  d.method("DebugActivateTask", &TaskAuxScript::DebugActivateTask);
}

bool TaskAuxScript::Valid(int id) const {
  if (id >= 0 && std::size_t(id) < radiuses.size()) return true;
  eng::log::warn(gameObject()->path() + ": TaskAuxScript has no radius for mission id " + std::to_string(id));
  return false;
}

void TaskAuxScript::SetMission(int id) {
  if (!Valid(id)) return;
  ID = id;
  auto* zone = getComponent<eng::SphereCollider>();
  // Radius 0 means the mission needs no place: the sphere goes off and correct_zone is true at
  // once, without raising OnZoneReached.
  if (radiuses[std::size_t(id)] == 0) {
    if (zone) zone->setEnabled(false);
    correct_zone = true;
    if (arrow) arrow->setActive(false);
    return;
  }
  Activate(id);
}

void TaskAuxScript::Activate(int id) {
  auto* zone = getComponent<eng::SphereCollider>();
  if (!zone) eng::log::warn(gameObject()->path() + ": TaskAuxScript has no sphere trigger");
  if (zone) zone->setEnabled(true);
  // A missing or null place leaves the object where it stands; the radius below is still applied.
  if (std::size_t(id) < positions.size() && positions[std::size_t(id)]) {
    transform().setPosition(positions[std::size_t(id)]->transform().position());
  }
  if (zone) zone->setRadius(radiuses[std::size_t(id)]);
  // Drops a true left over from the mission before, so the new zone has to report its own entry.
  correct_zone = false;
}

// Accepts an id outside the lists: without a radius, or with radius 0, both fields stay "-".
// Radius 7.5 at (1, 0, 3) prints as "Position: (1.0, 0.0, 3.0), Radius: 7.5"; a missing place
// prints as zeros.
std::string TaskAuxScript::DebugLine(int id) const {
  std::string position = "-", radius = "-";
  const bool hasZone = id >= 0 && std::size_t(id) < radiuses.size() && radiuses[std::size_t(id)] != 0;
  if (hasZone) {
    char buf[96];
    eng::vec3 p{0, 0, 0};
    if (std::size_t(id) < positions.size() && positions[std::size_t(id)]) p = positions[std::size_t(id)]->transform().position();
    std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f)", p.x, p.y, p.z);
    position = buf;
    std::snprintf(buf, sizeof buf, "%g", radiuses[std::size_t(id)]);
    radius = buf;
  }
  const std::string special = id >= 0 && std::size_t(id) < special_names.size() ? special_names[std::size_t(id)] : "";
  return "ID: " + std::to_string(id) + ", Position: " + position + ", Radius: " + radius + ", Special: " + special;
}

void TaskAuxScript::DebugActivateTask(int id) {
  eng::log::info(DebugLine(id));
  if (Valid(id)) Activate(id);
}

void TaskAuxScript::update() {
  if (!arrow || ID < 0 || std::size_t(ID) >= radiuses.size() || radiuses[std::size_t(ID)] == 0) return;
  tmpVect3 = TaskController::ArrowAngles(*arrow, transform().position());
}

void TaskAuxScript::onTriggerEnter(eng::Collider* other) {
  if (!other || other->gameObject()->tag() != "Player") return;
  correct_zone = true;
  OnZoneReached.raise();
}

void TaskAuxScript::onTriggerExit(eng::Collider* other) {
  if (!other || other->gameObject()->tag() != "Player") return;
  correct_zone = false;
}
