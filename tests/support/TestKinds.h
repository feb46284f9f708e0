#pragma once
// Component kinds used by the engine tests: a probe that logs its life cycle, and a kind
// with one field of every reflected type.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Simulation.h"

namespace test {

// Every probe appends "label.callback" here.
std::vector<std::string>& lifeLog();

class TProbe : public eng::Component {
 public:
  std::string label;
  // Runs after a callback is logged, to act inside it. Not reflected, so copies lack it.
  std::function<void(TProbe&, const std::string& callback)> hook;

  void awake() override { note("awake"); }
  void onEnable() override { note("onEnable"); }
  void start() override { note("start"); }
  void update() override { note("update"); }
  void fixedUpdate() override { note("fixedUpdate"); }
  void lateUpdate() override { note("lateUpdate"); }
  void onDisable() override { note("onDisable"); }
  void onDestroy() override { note("onDestroy"); }

 private:
  void note(const std::string& cb) {
    lifeLog().push_back((label.empty() ? gameObject()->name() : label) + "." + cb);
    if (hook) hook(*this, cb);
  }
};

enum class Mood { calm = 0, angry = 3 };

struct Reward {
  int gold = 1;
  std::string key;
  std::vector<int> counts;
};

class TAllFields : public eng::Component {
 public:
  int i = 7;
  float f = 0.5f;
  bool b = true;
  std::string s = "hi";
  Mood mood = Mood::calm;
  eng::vec2 v2{1, 2};
  eng::vec3 v3{1, 2, 3};
  eng::vec4 v4{1, 2, 3, 4};
  eng::quat q{1, 0, 0, 0};
  eng::Color color;
  std::vector<float> list;
  std::vector<Reward> rewards;
  Reward reward;
  eng::Ref<eng::GameObject> object;
  eng::Ref<TProbe> probe;
  std::vector<eng::Ref<eng::GameObject>> objects;
  eng::Asset<eng::Prefab> prefab;
  eng::Arg arg;

  // Methods by name record their last call.
  std::string lastCall;
  void Ping() { lastCall = "Ping()"; }
  void SetInt(int x) { lastCall = "SetInt(" + std::to_string(x) + ")"; }
  void SetFloat(float x) { lastCall = "SetFloat(" + std::to_string(x) + ")"; }
  void SetString(const std::string& x) { lastCall = "SetString(" + x + ")"; }
  void SetBool(bool x) { lastCall = std::string("SetBool(") + (x ? "true" : "false") + ")"; }
  void SetObject(eng::GameObject* g) { lastCall = "SetObject(" + (g ? g->name() : std::string("null")) + ")"; }
};

// A base kind with a field, and a kind derived from it.
class TBase : public eng::Component {
 public:
  int baseValue = 1;
  virtual void Hit() { ++baseValue; }
};
class TDerived : public TBase {
 public:
  int ownValue = 2;
  void Hit() override { baseValue += 10; }
};

// Content folder of the engine tests' fixture scenes.
std::filesystem::path contentDir();
// A simulation over the fixture content with a fresh data folder.
eng::SimulationOptions options(uint64_t seed = 1);

// Captures log lines while alive, and keeps them off stderr.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  const std::vector<std::string>& lines() const { return lines_; }
  std::string joined() const;
  bool has(std::string_view fragment) const;
  void clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
  std::function<void(eng::LogLevel, std::string_view)> previous_;
  eng::LogLevel previousStderr_;
};

// A fresh folder under the system's temp folder, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& relative, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

}  // namespace test
