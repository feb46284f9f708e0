#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Component.h"

// The object pool: a category object per kind under the pool's object, its child 0 the
// template (only copied), further children ready-made instances. Instances are switched on
// and off, never destroyed.
class MonoPull : public eng::Component {
 public:
  struct PullNode {
    eng::Ref<eng::GameObject> obj;
    bool active = false;
  };

  static inline eng::Ref<MonoPull> Instance;
  std::map<std::string, std::vector<PullNode>, std::less<>> hash;
  std::map<std::string, eng::Ref<eng::GameObject>, std::less<>> aux;

  void Init();
  // Null (with one log line naming the pool) for a key the pool does not have: callers skip
  // what they wanted to show or spawn.
  eng::GameObject* Pop(const std::string& key);
  void Return(eng::GameObject* obj, const std::string& key);
  void Return(eng::GameObject* obj);
  PullNode* Extend(const std::string& key);
  // What a user (a spawner) can have out of `key` at once: the category is filled to the sum
  // of its users' counts now, as the scene starts, so that handing out never copies the
  // template in the middle of play. A user's later call replaces its count. An unknown key
  // is told once and reserves nothing.
  void Reserve(const void* user, const std::string& key, int count);
  // Live instances of a kind, out or not.
  int InstanceCount(std::string_view key) const;
  bool Has(std::string_view key) const { return hash.find(key) != hash.end(); }

 private:
  // One line per fault and key, not one per call: a spawner asks every second.
  void warnOnce(const std::string& key, const std::string& message);

  struct Reservation {
    const void* user;
    std::string key;
    int count;
  };
  void Fill(const std::string& key);

  std::vector<std::string> order_;  // keys in registration order
  std::vector<Reservation> reserved_;  // kept through a second Init
  std::set<std::string, std::less<>> warned_;
};
