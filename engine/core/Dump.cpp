/*
 * Builds a JSON picture of the running engine from the top down: dumpState walks the scene's
 * roots, dumpObject writes an object's own values and dumpComponent adds the reflected fields.
 * Objects end up in one flat list, where the path tells their place in the tree.
 */
#include "engine/core/Dump.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"

namespace eng {

namespace {
// Uses the writer for vec3 fields, so transform values take the same form as reflected ones.
Json vec(vec3 v) { return TypeOf<vec3>::get()->write(&v); }
Json rot(quat q) { return TypeOf<quat>::get()->write(&q); }
}  // namespace

Json dumpComponent(const Component& c) {
  // Stays an empty object, not null, for a component without a kind.
  Json fields = Json::object();
  if (const ComponentKind* k = c.kind()) {
    void* self = static_cast<void*>(const_cast<Component*>(&c));
    // If a name is listed twice, the later field replaces the earlier.
    for (const FieldInfo& f : k->fields) fields[f.name] = f.type->write(f.address(self));
  }
  return Json{{"type", c.kindName()}, {"enabled", c.enabled()}, {"fields", std::move(fields)}};
}

Json dumpObject(const GameObject& go) {
  Json comps = Json::array();
  for (const auto& c : go.components()) comps.push_back(dumpComponent(*c));
  const Transform& t = go.transform();
  return Json{{"path", go.path()},
              {"active", go.activeSelf()},
              {"activeInHierarchy", go.activeInHierarchy()},
              {"tag", go.tag()},
              {"layer", go.layer()},
              {"localPosition", vec(t.localPosition())},
              {"position", vec(t.position())},
              {"rotation", rot(t.rotation())},
              {"scale", vec(t.localScale())},
              {"components", std::move(comps)}};
}

Json dumpState(Engine& engine) {
  Json objects = Json::array();
  for (const auto& r : engine.scene().roots()) {
    r->visit([&](GameObject* g) { objects.push_back(dumpObject(*g)); });
  }
  return Json{{"scene", engine.scene().name()},
              {"frame", Time::frameCount()},
              {"time", Time::time()},
              {"timeScale", Time::timeScale()},
              {"objects", std::move(objects)},
              {"prefs", engine.prefs().toJson()}};
}

// Indents by one space and leaves valid non-ASCII text unescaped.
std::string dumpText(const Json& state) { return state.dump(1, ' ', false, Json::error_handler_t::replace) + "\n"; }

}  // namespace eng
