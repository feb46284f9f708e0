/*
 * Runs the listener lists that UI components carry as data. For each entry, invokeListeners asks
 * receiver for the component to call, then passes the method name and argument to callMethod. An
 * entry that finds no receiver is logged and skipped.
 */
#include "engine/ui/UiListener.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace eng {

TIDEMAW_RECORD(UiListener) {
  d.field("target", &UiListener::target);
  d.field("component", &UiListener::component);
  d.field("method", &UiListener::method);
  d.field("argument", &UiListener::argument);
}

namespace {

// Messages are built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on
// "literal" + std::string chains.
std::string inQuotes(std::string_view s) {
  std::string q = "\"";
  q.append(s).append("\"");
  return q;
}

Component* receiver(const UiListener& l, std::string& why) {
  GameObject* go = l.target.get();
  if (!go) {
    why = "its target is missing";
    return nullptr;
  }
  // A named kind alone decides here, derived kinds included; the method name picks the component
  // only when no kind is given.
  if (!l.component.empty()) {
    const ComponentKind* kind = Registry::instance().kind(l.component);
    if (!kind) {
      why = std::string("there is no component kind ").append(inQuotes(l.component));
      return nullptr;
    }
    for (const auto& c : go->components()) {
      if (c->kind() && c->kind()->isA(kind)) return c.get();
    }
    why = inQuotes(go->path()).append(" has no ").append(l.component);
    return nullptr;
  }
  for (const auto& c : go->components()) {
    if (c->kind() && c->kind()->method(l.method)) return c.get();
  }
  why = inQuotes(go->path()).append(" has no component with a method ").append(inQuotes(l.method));
  return nullptr;
}

}  // namespace

void invokeListeners(const std::vector<UiListener>& original, const Component& owner, std::string_view list,
                     const Arg& dynamic) {
  // A listener may change the list it is in; this call runs the list as it was.
  const std::vector<UiListener> listeners = original;
  // Taken before any call: the loop never touches owner, so a listener may destroy it and later
  // errors still name it.
  const std::string ownerPath = owner.gameObject() ? owner.gameObject()->path() : std::string("?");
  const std::string ownerKind = owner.kindName();
  for (std::size_t i = 0; i < listeners.size(); ++i) {
    const UiListener& l = listeners[i];
    std::string why;
    // Resolved just before its own call, so an entry sees what earlier listeners did to its
    // target.
    Component* c = receiver(l, why);
    if (!c) {
      // Reads like "Canvas/Menu: Button.onClick[1] not called: its target is missing", with the
      // index counted from 0.
      std::string line = ownerPath;
      line.append(": ").append(ownerKind).append(".").append(list);
      line.append("[").append(std::to_string(i)).append("] not called: ").append(why);
      log::error(line);
      continue;
    }
    // An argument set in the data wins: with 5 stored, a slider moved to 0.7 still sends 5; with
    // none stored it sends 0.7.
    const bool none = std::holds_alternative<std::monostate>(l.argument);
    c->callMethod(l.method, none ? dynamic : l.argument);
  }
}

}  // namespace eng
