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

  // Animator side: from onEnable / onDisable.
  void add(Animator* a);
  void remove(Animator* a);

 private:
  void compact();

  Engine& engine_;
  std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> cache_;
  std::vector<Animator*> list_;  // null where one left; compacted between passes
  std::size_t holes_ = 0;
  bool iterating_ = false;
};

}  // namespace eng
