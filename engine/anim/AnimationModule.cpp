/*
 * Loads animator controllers by name into a cache, and steps the listed animators in one pass per
 * call of animate(). Each listed animator stores its index in slot_, so leaving and changing rate
 * need no search. One that leaves is replaced by a null hole, and compact() closes the holes
 * outside the pass. Animators on a reduced rate gather skipped time in their entry until they are
 * due.
 */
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

// The loader captured this module, so it must not outlive it.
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
  // Failures are not kept: the next request for the same name tries the file again.
  if (c) cache_.emplace(std::string(name), c);
  return c;
}

void AnimationModule::add(Animator* a) {
  if (a->slot_ >= 0) return;
  a->slot_ = int(list_.size());
  list_.push_back({a, 0.f, 0.f, uint8_t(a->updateEvery()), uint8_t(a->updatePhase())});
}

void AnimationModule::remove(Animator* a) {
  if (a->slot_ < 0) return;
  // Erasing here would shift the entries under a running pass and make the other slots wrong.
  list_[std::size_t(a->slot_)].animator = nullptr;
  a->slot_ = -1;
  ++holes_;
}

void AnimationModule::setRate(Animator* a) {
  if (a->slot_ < 0) return;
  Entry& e = list_[std::size_t(a->slot_)];
  e.every = uint8_t(a->updateEvery());
  e.phase = uint8_t(a->updatePhase());
}

// Keeps the order and renumbers the slots: [A, null, C] becomes [A, C], and C's slot goes from 2
// to 1.
void AnimationModule::compact() {
  if (holes_ == 0 || iterating_) return;
  std::size_t n = 0;
  for (const Entry& e : list_) {
    if (!e.animator) continue;
    e.animator->slot_ = int(n);
    list_[n++] = e;
  }
  list_.resize(n);
  holes_ = 0;
}

void AnimationModule::animate() {
  compact();
  const float scaled = Time::deltaTime(), unscaled = Time::unscaledDeltaTime();
  const uint64_t tick = uint64_t(Time::frameCount());  // as the scene's update goes
  iterating_ = true;
  // Animators that become live during the pass wait for the next frame.
  const std::size_t n = list_.size();
  // The animators lie apart in memory: the ones that run are asked for a few entries ahead.
  constexpr std::size_t kAhead = 6;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) {
      const Entry& a = list_[i + kAhead];
      if (a.animator && (a.every <= 1 || detail::dueAt(tick, a.every, a.phase))) {
        __builtin_prefetch(reinterpret_cast<const char*>(a.animator) + 64);
        __builtin_prefetch(reinterpret_cast<const char*>(a.animator) + 128);
      }
    }
    Entry& e = list_[i];
    Animator* a = e.animator;
    if (!a) continue;
    // An animator just set back to the full rate may still owe time; it takes the longer path once
    // to catch up.
    if (e.every <= 1 && e.owed == 0 && e.owedUnscaled == 0) {
      a->update(a->updateMode == AnimatorUpdateMode::unscaled ? unscaled : scaled);
      continue;
    }
    e.owed += scaled;
    e.owedUnscaled += unscaled;
    if (e.every > 1 && !detail::dueAt(tick, e.every, e.phase)) continue;
    const float owed = e.owed;
    const float dt = a->updateMode == AnimatorUpdateMode::unscaled ? e.owedUnscaled : owed;
    // Cleared before update(), which can enable other animators and so grow list_; e may dangle
    // after that call and is not used again. With every at 3 and frames of 10 ms, a due update
    // typically gets 30 ms.
    e.owed = e.owedUnscaled = 0;
    // What its state behaviours read as the frame's time is the time it makes up for.
    TimeState& ts = Time::state();
    const float outer = ts.owedDelta;
    ts.owedDelta = owed;
    a->update(dt);
    Time::state().owedDelta = outer;
  }
  iterating_ = false;
  compact();
}

}  // namespace eng
