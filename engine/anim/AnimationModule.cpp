#include "engine/anim/AnimationModule.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"

namespace eng {

TIDEMAW_MODULE(AnimationModule, 200);

AnimationModule::AnimationModule(Engine& engine) : engine_(engine) {
  AssetKind<AnimatorController>::name = "animator controller";
  AssetKind<AnimatorController>::loader = [this](std::string_view name, std::string& error) { return controller(name, error); };
}

AnimationModule::~AnimationModule() { AssetKind<AnimatorController>::loader = nullptr; }

std::shared_ptr<const AnimatorController> AnimationModule::controller(std::string_view name, std::string& error) {
  if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  if (!isSafeAssetName(name)) {
    error = "bad animator controller name \"" + std::string(name) + "\"";
    return nullptr;
  }
  const std::filesystem::path file = engine_.contentDir() / "animators" / (std::string(name) + ".json");
  if (!std::filesystem::exists(file)) {
    error = "no animator controller \"" + std::string(name) + "\" (" + file.string() + ")";
    return nullptr;
  }
  std::shared_ptr<const AnimatorController> c = AnimatorController::load(file, std::string(name), error);
  if (c) cache_.emplace(std::string(name), c);
  return c;
}

void AnimationModule::add(Animator* a) {
  if (a->slot_ >= 0) return;
  a->slot_ = int(list_.size());
  list_.push_back(a);
}

void AnimationModule::remove(Animator* a) {
  if (a->slot_ < 0) return;
  list_[std::size_t(a->slot_)] = nullptr;
  a->slot_ = -1;
  ++holes_;
}

void AnimationModule::compact() {
  if (holes_ == 0 || iterating_) return;
  std::size_t n = 0;
  for (Animator* a : list_) {
    if (!a) continue;
    a->slot_ = int(n);
    list_[n++] = a;
  }
  list_.resize(n);
  holes_ = 0;
}

void AnimationModule::animate() {
  compact();
  const float scaled = Time::deltaTime(), unscaled = Time::unscaledDeltaTime();
  iterating_ = true;
  // Animators that become live during the pass wait for the next frame.
  const std::size_t n = list_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (Animator* a = list_[i]) a->update(a->updateMode == AnimatorUpdateMode::unscaled ? unscaled : scaled);
  }
  iterating_ = false;
  compact();
}

}  // namespace eng
