/*
 * Hands out and takes back pooled objects, grouped by key. Init() builds a group from each usable
 * child object and fills it to the reserved counts. Pop() gives out the first free instance, or
 * has Extend() copy the template when none is left, and Return() switches the instance off and
 * frees its node. What counts as free is decided by the node's active flag, not by the object's
 * own switch.
 */
#include "game/wildlife/MonoPull.h"

#include <algorithm>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

TIDEMAW_COMPONENT(MonoPull) { d.method("Init", &MonoPull::Init); }

void MonoPull::warnOnce(const std::string& key, const std::string& message) {
  // insert() reports false for a key already in the set, so a repeat stops here. Prefixes such as
  // "pop:" keep different faults on one category apart.
  if (!warned_.insert(key).second) return;
  eng::log::warn(gameObject()->path() + ": MonoPull: " + message);
}

void MonoPull::Init() {
  Instance = this;
  hash.clear();
  aux.clear();
  order_.clear();
  warned_.clear();
  for (const auto& category : gameObject()->children()) {
    const std::string& key = category->name();
    // A broken category is left out whole: its key then reads as unknown, and every other
    // kind of the pool keeps working.
    if (hash.find(key) != hash.end()) {
      eng::log::warn(category->path() + ": MonoPull: a second category named \"" + key + "\" is ignored");
      continue;
    }
    if (category->childCount() == 0) {
      eng::log::warn(category->path() + ": MonoPull: category \"" + key + "\" has no template (child 0); left out");
      continue;
    }
    // Creates the entry even when the template is the only child, so Has() is true and Pop() can
    // grow the group from nothing.
    auto& nodes = hash[key];
    aux[key] = category->child(0);
    for (std::size_t i = 1; i < category->childCount(); ++i) nodes.push_back(PullNode{category->child(i), false});
    order_.push_back(key);
  }
  for (const std::string& key : order_) Fill(key);
}

void MonoPull::Reserve(const void* user, const std::string& key, int count) {
  // Init() must have run first: before that no category exists, and the request is dropped rather
  // than kept for later.
  if (!Has(key)) {
    warnOnce("reserve:" + key, "no category \"" + key + "\"; nothing reserved");
    return;
  }
  auto same = [&](const Reservation& r) { return r.user == user && r.key == key; };
  auto it = std::find_if(reserved_.begin(), reserved_.end(), same);
  if (it == reserved_.end()) {
    reserved_.push_back(Reservation{user, key, std::max(count, 0)});
  } else {
    it->count = std::max(count, 0);
  }
  Fill(key);
}

int MonoPull::InstanceCount(std::string_view key) const {
  auto it = hash.find(key);
  if (it == hash.end()) return 0;
  int n = 0;
  for (const PullNode& node : it->second) n += bool(node.obj);
  return n;
}

// Counts instances that are out as well as free ones. If two users reserve 3 and 2 of a key that
// has 4, wanted is 5 and one copy is made. A lower sum removes nothing.
void MonoPull::Fill(const std::string& key) {
  int wanted = 0;
  for (const Reservation& r : reserved_) wanted += r.key == key ? r.count : 0;
  for (int have = InstanceCount(key); have < wanted; ++have) {
    if (!Extend(key)) return;
  }
}

eng::GameObject* MonoPull::Pop(const std::string& key) {
  auto it = hash.find(key);
  if (it == hash.end()) {
    warnOnce("pop:" + key, "no category \"" + key + "\"; nothing handed out");
    return nullptr;
  }
  PullNode* free = nullptr;
  for (PullNode& n : it->second) {
    // An instance destroyed behind the pool's back is skipped, never handed out.
    if (!n.active && n.obj) {
      free = &n;
      break;
    }
  }
  if (!free) free = Extend(key);
  if (!free) return nullptr;
  free->active = true;
  eng::GameObject* obj = free->obj.get();
  obj->setActive(true);
  return obj;
}

// The pointer returned leads into the group's vector, so another push_back for the same key may
// invalidate it. Pop() uses it at once and hands out the object, not the node.
MonoPull::PullNode* MonoPull::Extend(const std::string& key) {
  auto it = hash.find(key);
  auto t = aux.find(key);
  eng::GameObject* tmpl = t == aux.end() ? nullptr : t->second.get();
  if (it == hash.end() || !tmpl) {
    warnOnce("extend:" + key, "no template for \"" + key + "\"; nothing copied");
    return nullptr;
  }
  eng::GameObject* copy = eng::instantiate(*tmpl, tmpl->parent());
  it->second.push_back(PullNode{copy, false});
  return &it->second.back();
}

void MonoPull::Return(eng::GameObject* obj, const std::string& key) {
  if (!obj) return;
  auto it = hash.find(key);
  if (it == hash.end()) {
    warnOnce("return:" + key, "no category \"" + key + "\" to take \"" + obj->path() + "\" back");
    return;
  }
  for (PullNode& n : it->second) {
    if (n.obj == obj) {
      n.active = false;
      obj->setActive(false);
      return;
    }
  }
  eng::log::warn(gameObject()->path() + ": MonoPull: \"" + obj->path() + "\" is not an instance of \"" + key + "\"; left as it is");
}

void MonoPull::Return(eng::GameObject* obj) {
  if (!obj) return;
  // Init() adds a key to order_ only after creating its entry in hash, so hash[key] finds a group
  // here and adds none.
  for (const std::string& key : order_) {
    for (const PullNode& n : hash[key]) {
      if (n.obj == obj) return Return(obj, key);
    }
  }
  eng::log::warn(gameObject()->path() + ": MonoPull: \"" + obj->path() + "\" is not in the pool; left as it is");
}
