#pragma once
// The animation module: loads animator controllers by name for Asset<AnimatorController>
// fields, and updates every live animator once a frame, in the order they became live.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Module.h"

namespace eng {

class Animator;
class Engine;

class AnimationModule : public Module {
 public:
  explicit AnimationModule(Engine& engine);
  ~AnimationModule() override;

  void animate() override;

  // content/animators/NAME.json, loaded once and kept; null with `error` set when missing or bad.
  std::shared_ptr<const AnimatorController> controller(std::string_view name, std::string& error);
  std::size_t liveAnimators() const { return list_.size() - holes_; }

  // Animator side: from onEnable / onDisable, and after its update rate changed.
  void add(Animator* a);
  void remove(Animator* a);
  void setRate(Animator* a);

 private:
  // An animator on a reduced update rate keeps here the time it skipped, so a frame it skips
  // touches only the list.
  struct Entry {
    Animator* animator;  // null where one left
    float owed, owedUnscaled;
    uint8_t every, phase;
  };
  void compact();

  Engine& engine_;
  std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> cache_;
  std::vector<Entry> list_;  // compacted between passes
  std::size_t holes_ = 0;
  bool iterating_ = false;
};

}  // namespace eng
