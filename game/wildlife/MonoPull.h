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
  bool Has(std::string_view key) const { return hash.find(key) != hash.end(); }

 private:
  // One line per fault and key, not one per call: a spawner asks every second.
  void warnOnce(const std::string& key, const std::string& message);

  std::vector<std::string> order_;  // keys in registration order
  std::set<std::string, std::less<>> warned_;
};
