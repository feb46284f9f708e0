/*
 * Changes the object tree and the component lists, and finds objects by path. Each object in a
 * tree is owned by one unique_ptr, in its parent's children_ or the scene's roots_, so moving it
 * means moving that pointer and setting parent_ to match. activeInHierarchy_ caches the flags up
 * the parent chain, so setActive and setParent both bring it up to date, through the scene where
 * needed. Adding a component by name or by kind ends in attachComponent, which wakes it only on an
 * active object in a scene.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace eng {

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

// Children and components go first, so a component's destructor still sees its owner.
GameObject::~GameObject() {
  // Left to implicit destruction, members would go in reverse order of declaration, transform_
  // before the components that may still read it.
  children_.clear();
  components_.clear();
}

void GameObject::setActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  if (scene_) {
    scene_->setActiveTree(this, parentActive);
  } else {
    refreshActive(parentActive);
  }
}

void GameObject::refreshActive(bool parentActive) {
  activeInHierarchy_ = parentActive && activeSelf_;
  for (auto& c : children_) c->refreshActive(activeInHierarchy_);
}

void GameObject::setParent(GameObject* newParent, bool keepWorldPosition) {
  if (newParent == parent_) return;
  // A loop of parents would cut the objects off from the roots, and the upward walks in path and
  // isChildOf would never end.
  if (newParent && (newParent == this || newParent->isChildOf(this))) {
    log::error("cannot parent \"" + path() + "\" under its own descendant \"" + newParent->path() + "\"");
    return;
  }
  if (newParent && newParent->scene_ != scene_) {
    log::error("cannot parent \"" + path() + "\" under an object of another scene");
    return;
  }
  if (!parent_ && !scene_) {
    log::error("cannot reparent \"" + path() + "\": it is not in a scene");
    return;
  }
  // World values depend on the parent link, so they are read before it changes.
  vec3 worldPos = transform_.position();
  quat worldRot = transform_.rotation();
  vec3 worldScale = transform_.lossyScale();

  auto& from = parent_ ? parent_->children_ : scene_->roots_;
  auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
  // Ownership is taken out first, so erase drops an empty slot and does not destroy this object.
  std::unique_ptr<GameObject> self = std::move(*it);
  from.erase(it);
  auto& to = newParent ? newParent->children_ : scene_->roots_;
  to.push_back(std::move(self));
  parent_ = newParent;
  if (!newParent) kept_ = false;

  if (keepWorldPosition) {
    transform_.setPosition(worldPos);
    transform_.setRotation(worldRot);
    vec3 ps = newParent ? newParent->transform_.lossyScale() : vec3(1);
    vec3 local = worldScale;
    // Dividing by the parent's scale keeps the world scale: 6 under a parent scaled 2 becomes 3
    // locally. Where the parent's scale is 0, the world value is used undivided.
    for (int i = 0; i < 3; ++i) {
      if (ps[i] != 0) local[i] /= ps[i];
    }
    transform_.setLocalScale(local);
  }
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  if (scene_ && (parentActive && activeSelf_) != activeInHierarchy_) {
    scene_->setActiveTree(this, parentActive);
  } else {
    refreshActive(parentActive);
  }
}

int GameObject::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : (scene_ ? scene_->roots_ : children_);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == this) return int(i);
  }
  return 0;
}

void GameObject::setSiblingIndex(int index) {
  if (!parent_ && !scene_) return;
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  int from = siblingIndex();
  // The index is the final position, because the insert follows the erase: moving A to 2 in A B C
  // D gives B C D, then B C A D.
  int to = std::clamp(index, 0, int(list.size()) - 1);
  if (from == to) return;
  auto self = std::move(list[from]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, std::move(self));
}

bool GameObject::isChildOf(const GameObject* ancestor) const {
  for (const GameObject* p = parent_; p; p = p->parent_) {
    if (p == ancestor) return true;
  }
  return false;
}

std::string GameObject::path() const {
  return parent_ ? parent_->path() + "/" + name_ : name_;
}

// An empty path gives the object itself; empty segments and "." are skipped, so "a//b" equals
// "a/b". ".." climbs, giving null above a root. Among children of the same name the first is
// followed.
GameObject* GameObject::findChild(std::string_view rel) const {
  const GameObject* at = this;
  while (!rel.empty()) {
    std::size_t slash = rel.find('/');
    std::string_view part = rel.substr(0, slash);
    rel = slash == std::string_view::npos ? std::string_view() : rel.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      at = at->parent_;
      if (!at) return nullptr;
      continue;
    }
    const GameObject* next = nullptr;
    for (const auto& c : at->children_) {
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    }
    if (!next) return nullptr;
    at = next;
  }
  return const_cast<GameObject*>(at);
}

GameObject* findByPath(std::span<const std::unique_ptr<GameObject>> roots, std::string_view path) {
  std::size_t slash = path.find('/');
  std::string_view root = path.substr(0, slash);
  // Roots may share a name, so the search goes on when the rest of the path is not found under one
  // of them.
  for (const auto& r : roots) {
    if (r->name() != root) continue;
    if (slash == std::string_view::npos) return r.get();
    if (GameObject* g = r->findChild(path.substr(slash + 1))) return g;
  }
  return nullptr;
}

Component* GameObject::addComponent(std::string_view kindName) {
  const ComponentKind* k = Registry::instance().kind(kindName);
  if (!k) {
    log::error("unknown component kind \"" + std::string(kindName) + "\"");
    return nullptr;
  }
  return addComponent(k);
}

Component* GameObject::addComponent(const ComponentKind* kind) {
  if (!kind || !kind->create) {
    log::error("cannot add component " + (kind ? "\"" + kind->name + "\" (abstract)" : std::string("(none)")) +
               " to \"" + path() + "\"");
    return nullptr;
  }
  return attachComponent(kind->create(), kind);
}

Component* GameObject::attachComponent(std::unique_ptr<Component> c, const ComponentKind* kind) {
  Component* raw = c.get();
  raw->owner_ = this;
  raw->kind_ = kind;
  components_.push_back(std::move(c));
  if (scene_) {
    scene_->registerComponent(raw);
    scene_->prepare(raw);
    if (activeInHierarchy_) {
      raw->awoken_ = true;
      scene_->guarded(raw, &Component::awake, "awake");
      // awake may have disabled the component, deactivated the object or queued a destroy, so the
      // state is read again before enabling.
      if (raw->enabled_ && activeInHierarchy_ && !raw->destroyQueued_) scene_->enable(raw);
    }
  }
  return raw;
}

int GameObject::sendMessage(std::string_view method, const Arg& arg, bool quietIfNone) {
  int called = 0;
  // By index, with the size read each time: a called method may add components, which would
  // invalidate iterators. One added that way can still be reached in this pass.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->isActiveAndEnabled() && c->kind() && c->kind()->method(method)) {
      c->callMethod(method, arg);
      ++called;
    }
  }
  if (called == 0 && !quietIfNone) log::warn(path() + ": no component takes \"" + std::string(method) + "\"");
  return called;
}

Component* GameObject::getComponent(std::string_view kindName) const {
  const ComponentKind* k = Registry::instance().kind(kindName);
  if (!k) return nullptr;
  for (const auto& c : components_) {
    if (c->kind_ && c->kind_->isA(k)) return c.get();
  }
  return nullptr;
}

}  // namespace eng
