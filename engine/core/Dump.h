#pragma once
// The state dump: every object's path, active flags and transform, every component's
// reflected fields, and the prefs. Same run, same bytes.
#include "engine/core/Reflection.h"

namespace eng {

class Engine;
class GameObject;
class Component;

Json dumpState(Engine& engine);
Json dumpObject(const GameObject& go);
Json dumpComponent(const Component& c);
// The dump as the runner writes it. Text fields hold whatever a download or code put there;
// bytes that are not UTF-8 are written as U+FFFD instead of failing the whole dump.
std::string dumpText(const Json& state);

}  // namespace eng
