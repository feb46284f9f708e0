/*
 * Owns a tree of game objects and runs the life of their components. New objects enter through
 * adopt or replace, which link them, register their components in the dispatch lists, prepare them
 * and then wake them. Enabling a component queues it for runStarts, and only once started does
 * dispatch call it. Destruction is put off: destroy marks and queues, flushDestroyed hands batches
 * to destroyNow, which runs the last callbacks before it frees memory. Registration has to come
 * before waking, because enabling writes through the list positions registration gave out.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <exception>

#include "engine/core/Clone.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace eng {

Scene::Scene() {
  // A routine without an owner has no serial to remember the failure by, so it is logged each
  // time, while an owned one goes through the once-only record of logFailure.
  routines_.onError = [this](Component* owner, const std::string& routine, const std::string& what) {
    if (owner) {
      logFailure(owner, routine, what);
    } else {
      log::error("routine " + routine + " failed: " + what);
    }
  };
}

Scene::~Scene() { clear(); }

GameObject* Scene::createObject(std::string name, GameObject* parent) {
  return adopt(std::make_unique<GameObject>(std::move(name)), parent);
}

GameObject* Scene::instantiate(const GameObject& original, GameObject* parent) {
  return adopt(cloneTree(original), parent);
}

GameObject* Scene::instantiate(const GameObject& original, vec3 position, quat rotation, GameObject* parent) {
  auto copy = cloneTree(original);
  // Placed before adoption so awake already sees the final pose.
  if (parent) {
    // The pose is given in world space, and the copy has no parent yet, so its local pose is
    // worked out from the parent it is about to get. If the parent is turned 90 degrees and 90
    // about the same axis is asked for, the local rotation comes out as none.
    copy->transform().setLocalPosition(parent->transform().inverseTransformPoint(position));
    copy->transform().setLocalRotation(glm::inverse(parent->transform().rotation()) * rotation);
  } else {
    copy->transform().setLocalPosition(position);
    copy->transform().setLocalRotation(rotation);
  }
  return adopt(std::move(copy), parent);
}

// Only marks and queues: the object stays linked and its components keep running until
// flushDestroyed. The mark makes a second call do nothing, so an object is queued once.
void Scene::destroy(GameObject* go) {
  if (!go || go->destroyQueued_) return;
  if (go->scene_ != this) {
    log::error("destroy: \"" + go->path() + "\" is not in this scene");
    return;
  }
  go->destroyQueued_ = true;
  destroyQueue_.push_back(Ref<Object>(go));
}

void Scene::destroy(Component* c) {
  if (!c || c->destroyQueued_ || !c->owner_ || c->owner_->scene_ != this) return;
  // From here on wake and setActiveTree pass this component over, so one destroyed in its own
  // awake is not enabled after it.
  c->destroyQueued_ = true;
  destroyQueue_.push_back(Ref<Object>(c));
}

void Scene::keepAcrossLoads(GameObject* go) {
  if (!go || go->scene_ != this) return;
  while (go->parent_) go = go->parent_;
  // The mark goes on the root because replace looks only at roots; keeping a child therefore keeps
  // its whole tree. It does not hold against clear.
  go->kept_ = true;
}

GameObject* Scene::findByPath(std::string_view path) const { return eng::findByPath(roots_, path); }

GameObject* Scene::find(std::string_view nameOrPath) const {
  if (nameOrPath.find('/') != std::string_view::npos) {
    GameObject* g = findByPath(nameOrPath);
    // A path can lead to an inactive object, which counts as not found here.
    return g && g->activeInHierarchy() ? g : nullptr;
  }
  GameObject* found = nullptr;
  for (const auto& r : roots_) {
    r->visit([&](GameObject* g) {
      // The visitor cannot end the walk, so the test on found keeps the first match from being
      // overwritten by later ones in the same tree.
      if (!found && g->name() == nameOrPath) found = g;
    }, false);
    if (found) break;
  }
  return found;
}

GameObject* Scene::findWithTag(std::string_view tag) const {
  GameObject* found = nullptr;
  for (const auto& r : roots_) {
    r->visit([&](GameObject* g) {
      if (!found && g->tag() == tag) found = g;
    }, false);
    if (found) break;
  }
  return found;
}

std::vector<GameObject*> Scene::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (const auto& r : roots_) {
    r->visit([&](GameObject* g) {
      if (g->tag() == tag) out.push_back(g);
    }, false);
  }
  return out;
}

std::size_t Scene::objectCount() const {
  std::size_t n = 0;
  for (const auto& r : roots_) r->visit([&](GameObject*) { ++n; });
  return n;
}

// ---- life cycle -----------------------------------------------------------------------------

void Scene::guarded(Component* c, void (Component::*fn)(), const char* what) {
  // An exception ends here, so the loops that make these calls go on to the next component. State
  // set before the call stands: a component whose onEnable throws is still live and still gets its
  // start.
  try {
    (c->*fn)();
  } catch (const std::exception& e) {
    logFailure(c, what, e.what());
  } catch (...) {
    logFailure(c, what, "unknown exception");
  }
}

void Scene::logFailure(Component* c, std::string_view what, std::string_view message) {
  // Once per component and callback: a failing update would otherwise flood the log.
  if (!failures_.emplace(c->serial_, std::string(what)).second) return;
  std::string where = c->owner_ ? c->owner_->path() : std::string("(detached)");
  log::error(where + ": " + c->kindName() + "." + std::string(what) + " failed: " + std::string(message));
}

// Must run once for a component, before it is prepared or woken. Each list it joins records its
// index in dispatchSlot_, through which setRuns and applyRates reach the entry; a component
// without a kind joins none.
void Scene::registerComponent(Component* c) {
  c->serial_ = nextSerial_++;
  const uint32_t mask = c->kind_ ? c->kind_->callbacks : 0;
  const bool runs = c->live_ && c->started_;
  // Room for every stepped component to change its rate in one frame (a crowd crossing the
  // edge of the view as the camera turns), given as objects are made, not in play.
  if (mask & (CbUpdate | CbFixedUpdate | CbLateUpdate | CbRateChanged)) {
    // Doubling keeps these reserves rare: from an empty queue the first stepped component asks for
    // room for 2, and the third, if the room was exactly that, for 6.
    if (++stepped_ > rateQueue_.capacity()) rateQueue_.reserve(2 * stepped_);
  }
  // The order here fixes what each list index means, and dispatch relies on the same one: 0
  // update, 1 fixed update, 2 late update.
  static constexpr uint32_t bits[3] = {CbUpdate, CbFixedUpdate, CbLateUpdate};
  for (int i = 0; i < 3; ++i) {
    if (!(mask & bits[i])) continue;
    c->dispatchSlot_[i] = static_cast<uint32_t>(lists_[i].size());
    lists_[i].push_back({c, c->owner_, 0.f, runs, c->updateEvery_, c->updatePhase_});
  }
}

// Copies the state into the dispatch entries, so the loop need not touch a component that is off.
// It has to follow each change of live_ or started_, or the entries go on with the old state.
void Scene::setRuns(Component* c) {
  const bool runs = c->live_ && c->started_;
  for (int i = 0; i < 3; ++i) {
    if (c->dispatchSlot_[i] == Component::kNotListed) continue;
    DispatchEntry& e = lists_[i][c->dispatchSlot_[i]];
    e.runs = runs;
    if (!runs) e.owed = 0;  // switched on again, it starts afresh
  }
}

void Scene::queueRate(Component* c) {
  if (c->rateQueued_) return;
  c->rateQueued_ = true;
  // The wanted rate is read when applyRates gets here, so several changes before that cost one
  // entry and the last one counts.
  rateQueue_.emplace_back(c);
}

void Scene::applyRates() {
  // By index, since updateRateChanged may queue more and grow the vector. The flag is cleared
  // before that call, so a component can queue itself again and be handled in this same pass.
  for (std::size_t n = 0; n < rateQueue_.size(); ++n) {
    Component* c = rateQueue_[n].get();
    if (!c) continue;
    c->rateQueued_ = false;
    // A rate changed and changed back before this point, say 1 to 4 to 1, ends here without a
    // callback.
    if (c->updateEvery_ == c->wantEvery_ && c->updatePhase_ == c->wantPhase_) continue;
    c->updateEvery_ = c->wantEvery_;
    c->updatePhase_ = c->wantPhase_;
    for (int i = 0; i < 3; ++i) {
      if (c->dispatchSlot_[i] == Component::kNotListed) continue;
      DispatchEntry& e = lists_[i][c->dispatchSlot_[i]];
      // The time owed stays in the entry: what built up under the old rate is paid out at the next
      // call.
      e.every = c->updateEvery_;
      e.phase = c->updatePhase_;
    }
    guarded(c, &Component::updateRateChanged, "updateRateChanged");
  }
  rateQueue_.clear();
}

void Scene::enable(Component* c) {
  if (c->live_) return;
  c->live_ = true;
  setRuns(c);
  guarded(c, &Component::onEnable, "onEnable");
  // onEnable may have switched the component off again, hence the second look at live_. One that
  // has started before is not queued: setRuns already put it back to work.
  if (c->live_ && !c->started_ && !c->startQueued_) {
    c->startQueued_ = true;
    startQueue_.push_back(c);
  }
}

void Scene::disable(Component* c) {
  if (!c->live_) return;
  c->live_ = false;
  setRuns(c);
  guarded(c, &Component::onDisable, "onDisable");
  // After onDisable, so routines started in that callback are stopped too. Delayed calls are left
  // alone here; destroyNow cancels them.
  routines_.stopAll(c);
}

void Scene::setActiveTree(GameObject* go, bool parentActive) {
  const bool now = parentActive && go->activeSelf_;
  // An unchanged object ends the descent, as nothing below it changes either: a child switched off
  // by its own flag stays as it was when its parent comes on.
  if (now == go->activeInHierarchy_) return;
  go->activeInHierarchy_ = now;
  for (std::size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    if (now) {
      // An awake or onEnable may switch the object off; the components after it are then neither
      // woken nor enabled.
      if (!go->activeInHierarchy_) break;
      if (!c->awoken_) {
        c->awoken_ = true;
        guarded(c, &Component::awake, "awake");
      }
      if (go->activeInHierarchy_ && c->enabled_ && !c->destroyQueued_) enable(c);
    } else {
      disable(c);
    }
  }
  // Passes the state as it is now, not the one computed at the top, since the callbacks above may
  // have changed it.
  for (std::size_t i = 0; i < go->children_.size(); ++i) setActiveTree(go->children_[i].get(), go->activeInHierarchy_);
}

void Scene::prepare(GameObject* go) {
  // By index: a component's prepare may add children (a model's parts), which come prepared.
  for (std::size_t i = 0; i < go->components_.size(); ++i) prepare(go->components_[i].get());
  for (std::size_t i = 0; i < go->children_.size(); ++i) prepare(go->children_[i].get());
}

// Does not ask whether the object is active: inactive ones are prepared as well, while their awake
// waits until they first become active.
void Scene::prepare(Component* c) {
  if (c->prepared_) return;
  c->prepared_ = true;
  guarded(c, &Component::prepare, "prepare");
}

// Works from the active state already set, where setActiveTree acts only on a change of it. An
// object added under this one by a callback has been woken by its own adopt; awoken_ and live_
// keep the visit here from repeating the calls.
void Scene::wake(GameObject* go) {
  if (!go->activeInHierarchy_) return;
  for (std::size_t i = 0; i < go->components_.size() && go->activeInHierarchy_; ++i) {
    Component* c = go->components_[i].get();
    if (!c->awoken_) {
      c->awoken_ = true;
      guarded(c, &Component::awake, "awake");
    }
    if (go->activeInHierarchy_ && c->enabled_ && !c->destroyQueued_) enable(c);
  }
  for (std::size_t i = 0; i < go->children_.size(); ++i) wake(go->children_[i].get());
}

GameObject* Scene::adopt(std::unique_ptr<GameObject> root, GameObject* parent) {
  if (!root) return nullptr;
  GameObject* raw = root.get();
  raw->parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(root));
  } else {
    roots_.push_back(std::move(root));
  }
  // The whole subtree gets its active state, scene and list entries before the first callback
  // runs, so prepare and awake find it complete. A root counts as having an active parent.
  raw->refreshActive(parent ? parent->activeInHierarchy_ : true);
  raw->visit([&](GameObject* g) {
    g->scene_ = this;
    for (auto& c : g->components_) registerComponent(c.get());
  });
  prepare(raw);
  wake(raw);
  return raw;
}

void Scene::replace(std::string name, std::vector<std::unique_ptr<GameObject>> roots) {
  flushDestroyed();
  std::vector<GameObject*> leaving;
  for (auto& r : roots_) {
    if (!r->kept_) leaving.push_back(r.get());
  }
  std::vector<Component*> none;
  destroyNow(leaving, none);
  // Takes what the onDisable and onDestroy callbacks of the leaving objects queued, before the new
  // ones come in.
  flushDestroyed();
  name_ = std::move(name);
  // Every new object is in place before the first awake, so awake can find any of them.
  std::vector<GameObject*> added;
  for (auto& r : roots) {
    GameObject* raw = r.get();
    raw->parent_ = nullptr;
    roots_.push_back(std::move(r));
    raw->refreshActive(true);
    raw->visit([&](GameObject* g) {
      g->scene_ = this;
      for (auto& c : g->components_) registerComponent(c.get());
    });
    added.push_back(raw);
  }
  for (GameObject* r : added) prepare(r);
  for (GameObject* r : added) wake(r);
}

void Scene::runStarts() {
  // By index, as a start may enable other components; they join the end of the queue and are
  // started in this same call.
  for (std::size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i].get();
    if (!c) continue;
    // Cleared even when the start is skipped, so a component disabled in the meantime is queued
    // anew by its next enable.
    c->startQueued_ = false;
    if (c->live_ && !c->started_) {
      c->started_ = true;
      setRuns(c);
      guarded(c, &Component::start, "start");
    }
  }
  startQueue_.clear();
}

void Scene::dispatch(Callback which) {
  static constexpr void (Component::*fns[])() = {&Component::update, &Component::fixedUpdate, &Component::lateUpdate};
  static constexpr const char* names[] = {"update", "fixedUpdate", "lateUpdate"};
  const int index = which == CbUpdate ? 0 : which == CbFixedUpdate ? 1 : 2;
  std::vector<DispatchEntry>& list = lists_[index];
  const auto fn = fns[index];
  // Update and late update go by the frame, so one object's both fall in the same frames.
  const uint64_t tick = index == 1 ? ++fixedTicks_ : static_cast<uint64_t>(Time::frameCount());
  const float dt = Time::deltaTime();
  auto due = [tick](const DispatchEntry& e) { return e.every <= 1 || detail::dueAt(tick, e.every, e.phase); };
  // Components added during the loop have not started, so the growing size is harmless; a
  // component switched off by an earlier callback has its entry cleared at once.
  // Components and their objects are scattered: a component is asked for eight entries
  // ahead (its first two lines: the base class fills most of the first, its own fields
  // start in the second), with its object's transform, which most callbacks read first (the
  // parent link in front of it, the stamps and the world position).
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i + kAhead < list.size()) {
      const DispatchEntry& a = list[i + kAhead];
      if (a.runs && due(a)) {
        __builtin_prefetch(a.component);
        __builtin_prefetch(reinterpret_cast<const char*>(a.component) + 64);
        if (a.object) {
          const char* t = reinterpret_cast<const char*>(&a.object->transform_);
          __builtin_prefetch(t - 16);
          __builtin_prefetch(t + 48);
        }
      }
    }
    DispatchEntry& e = list[i];
    if (!e.runs) continue;
    // Below zero means a plain full-rate call, which leaves owedDelta untouched.
    float owed = -1;
    if (e.every > 1 || e.owed > 0) {  // on a reduced rate, or its last call since it left one
      if (!due(e)) {
        e.owed += dt;
        continue;
      }
      // With a rate of 4 and frames of 0.02 s, three skipped ticks leave about 0.06 owed and the
      // fourth call gets 0.08. If the rate went back to 1 with 0.04 owed, the next call gets 0.06
      // and later ones take the plain path.
      owed = e.owed + dt;
      e.owed = 0;
    }
    // The callback may add components and move the list, so the entry is finished with before the
    // call and not read after it.
    Component* c = e.component;
    TimeState& ts = Time::state();
    const float outer = ts.owedDelta;
    if (owed >= 0) ts.owedDelta = owed;
    try {
      (c->*fn)();
    } catch (const std::exception& ex) {
      logFailure(c, names[index], ex.what());
    } catch (...) {
      logFailure(c, names[index], "unknown exception");
    }
    // Put back after a failure too, so one component's owed time does not reach the next.
    ts.owedDelta = outer;
  }
}

void Scene::tickRoutines() {
  routines_.tick();
  delayed_.tick();
}

// ---- destruction ----------------------------------------------------------------------------


void Scene::destroyNow(std::vector<GameObject*>& objects, std::vector<Component*>& components) {
  // The batch's top objects: those with no listed ancestor. Listing is marked on the objects,
  // so a whole scene's worth of roots costs one pass, not a search each.
  for (GameObject* go : objects) go->unlinking_ = true;
  std::vector<GameObject*> tops;
  for (GameObject* go : objects) {
    bool covered = false;
    // If an object and its grandchild are both listed, the walk up from the grandchild meets the
    // marked object, and only that object becomes a top.
    for (GameObject* p = go->parent_; p && !covered; p = p->parent_) covered = p->unlinking_;
    if (!covered) tops.push_back(go);
  }
  for (GameObject* go : objects) go->unlinking_ = false;
  // The mark changes meaning here, from listed to top of the batch, which is what bury and the
  // owner check below read.
  for (GameObject* go : tops) go->unlinking_ = true;

  // Everything dying in this batch, in scene order: an object, then its children.
  std::vector<Component*> dying;
  for (GameObject* go : tops) {
    go->visit([&](GameObject* g) {
      // Marking the whole subtree makes a destroy of any of it from the callbacks below do
      // nothing.
      g->destroyQueued_ = true;
      for (auto& c : g->components_) {
        c->destroyQueued_ = c->dying_ = true;
        dying.push_back(c.get());
      }
    });
  }
  for (Component* c : components) {
    if (c->dying_) continue;
    c->destroyQueued_ = c->dying_ = true;
    dying.push_back(c);
  }
  auto isDying = [](const Component* c) { return c->dying_; };
  // Routines and delayed calls go before the first callback, in one pass for the whole batch,
  // while their owners still exist.
  routines_.stopIf(isDying);
  delayed_.cancelIf(isDying);
  // Separate loops, so the whole batch has been disabled before the first onDestroy, and nothing
  // in it is freed until both are done.
  for (Component* c : dying) disable(c);
  for (Component* c : dying) {
    if (c->kind_ && (c->kind_->callbacks & (CbUpdate | CbFixedUpdate | CbLateUpdate | CbRateChanged)) && stepped_ > 0) --stepped_;
  }
  for (Component* c : dying) {
    // The counterpart of awake: a component whose object was never active gets no onDestroy.
    if (c->awoken_) guarded(c, &Component::onDestroy, "onDestroy");
  }
  for (int i = 0; i < 3; ++i) {
    auto& list = lists_[i];
    auto first = std::find_if(list.begin(), list.end(), [](const DispatchEntry& e) { return e.component->dying_; });
    if (first == list.end()) continue;
    const auto from = static_cast<uint32_t>(first - list.begin());
    list.erase(std::remove_if(first, list.end(), [](const DispatchEntry& e) { return e.component->dying_; }), list.end());
    // Entries behind the first removed one have moved, so their recorded positions are renewed.
    // With 2 and 4 dying out of six, old 3 and 5 become 2 and 3, and the first two keep theirs.
    for (uint32_t at = from; at < list.size(); ++at) list[at].component->dispatchSlot_[i] = at;
  }

  std::vector<std::unique_ptr<GameObject>> graveyard;
  auto bury = [&](std::vector<std::unique_ptr<GameObject>>& list) {
    std::erase_if(list, [&](std::unique_ptr<GameObject>& p) {
      if (!p->unlinking_) return false;
      // Ownership moves out before the entry is erased, so no destructor runs while a sibling list
      // is being rearranged.
      graveyard.push_back(std::move(p));
      return true;
    });
  };
  bool rootsTouched = false;
  std::vector<GameObject*> parents;  // each sibling list is swept once
  for (GameObject* go : tops) {
    if (!go->parent_) {
      rootsTouched = true;
    } else if (std::find(parents.begin(), parents.end(), go->parent_) == parents.end()) {
      parents.push_back(go->parent_);
    }
  }
  for (GameObject* p : parents) bury(p->children_);
  if (rootsTouched) bury(roots_);
  for (Component* c : components) {
    GameObject* owner = c->owner_;
    bool ownerDying = false;
    // Buried objects still exist in the graveyard, so their parent links can be followed. A
    // component under a dying top goes with its object; otherwise it is taken out of its surviving
    // owner and freed here.
    for (GameObject* g = owner; g && !ownerDying; g = g->parent_) ownerDying = g->unlinking_;
    if (!ownerDying) std::erase_if(owner->components_, [&](const std::unique_ptr<Component>& p) { return p.get() == c; });
  }
  graveyard.clear();
}

void Scene::flushDestroyed() {
  // Callbacks run by destroyNow may queue more, which land in the emptied member queue and make
  // the next round; the loop ends when a round adds nothing.
  while (!destroyQueue_.empty()) {
    std::vector<Ref<Object>> queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    std::vector<GameObject*> objects;
    std::vector<Component*> components;
    for (auto& ref : queue) {
      Object* o = ref.get();
      // Destroyed already, for instance as part of a tree in an earlier round.
      if (!o) continue;
      if (auto* go = dynamic_cast<GameObject*>(o)) {
        objects.push_back(go);
      } else {
        // The two destroy overloads queue nothing but objects and components, so what is not an
        // object is a component.
        components.push_back(static_cast<Component*>(o));
      }
    }
    destroyNow(objects, components);
  }
}

void Scene::clear() {
  flushDestroyed();
  std::vector<GameObject*> all;
  // Takes kept roots too, unlike replace.
  for (auto& r : roots_) all.push_back(r.get());
  std::vector<Component*> none;
  destroyNow(all, none);
  // Ends the routines without an owner as well, which the batch above does not match.
  routines_.clear();
  delayed_.clear();
  startQueue_.clear();
  name_.clear();
}

}  // namespace eng
