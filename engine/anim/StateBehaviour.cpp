/*
 * Keeps one table of behaviour kinds by name and makes instances from them. add() stores a creator
 * and a description, and find() runs the description once to fill in the fields. copy() goes by
 * those fields, so a kind should come from find() before its instances are copied.
 */
#include "engine/anim/StateBehaviour.h"

#include <map>

#include "engine/core/Log.h"

namespace eng {

namespace {
struct Entry {
  std::unique_ptr<StateBehaviourKind> kind;
  std::function<void(StateBehaviourKind&)> describe;
};
// Built on first use, so add() may run during static initialisation.
std::map<std::string, Entry, std::less<>>& table() {
  static std::map<std::string, Entry, std::less<>> t;
  return t;
}
}  // namespace

const FieldInfo* StateBehaviourKind::field(std::string_view n) const {
  for (const FieldInfo& f : fields) {
    if (f.name == n) return &f;
  }
  return nullptr;
}

std::unique_ptr<StateBehaviour> StateBehaviourKind::copy(const StateBehaviour& from) const {
  std::unique_ptr<StateBehaviour> b = StateBehaviours::create(*this);
  const CopyContext none;
  // address() takes a plain void* that must come from a StateBehaviour*, not from the derived
  // type.
  void* src = static_cast<void*>(const_cast<StateBehaviour*>(&from));
  for (const FieldInfo& f : fields) f.type->copy(f.address(static_cast<void*>(b.get())), f.address(src), none);
  return b;
}

void StateBehaviours::add(std::string name, std::unique_ptr<StateBehaviour> (*create)(),
                          std::function<void(StateBehaviourKind&)> describe) {
  auto& t = table();
  // The first registration stays in force.
  if (t.count(name)) {
    log::error("registry: state behaviour \"" + name + "\" registered twice");
    return;
  }
  auto kind = std::make_unique<StateBehaviourKind>();
  kind->name = name;
  kind->create = create;
  t.emplace(std::move(name), Entry{std::move(kind), std::move(describe)});
}

const StateBehaviourKind* StateBehaviours::find(std::string_view name) {
  auto& t = table();
  auto it = t.find(name);
  if (it == t.end()) return nullptr;
  Entry& e = it->second;
  if (e.describe) {
    // Emptied before the call, so a description that throws is not run again; the kind keeps the
    // fields added until then.
    auto describe = std::move(e.describe);
    e.describe = nullptr;
    try {
      describe(*e.kind);
    } catch (const std::exception& x) {
      log::error("registry: describing state behaviour \"" + e.kind->name + "\" failed: " + x.what());
    }
  }
  return e.kind.get();
}

std::unique_ptr<StateBehaviour> StateBehaviours::create(const StateBehaviourKind& kind) {
  std::unique_ptr<StateBehaviour> b = kind.create();
  b->kind_ = &kind;
  return b;
}

}  // namespace eng
