#pragma once
// A scene object: name, tag, layer, active flag, transform, components and children.
// Objects are owned by their parent (roots by the scene); everything else holds a Ref.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace eng {

class Scene;

class GameObject : public Object {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void setLayer(int l) { layer_ = l; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool on);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  // Null for objects outside any scene: prefab templates and objects being built.
  Scene* scene() const { return scene_; }
  bool destroyQueued() const { return destroyQueued_; }

  GameObject* parent() const { return parent_; }
  std::span<const std::unique_ptr<GameObject>> children() const { return children_; }
  std::size_t childCount() const { return children_.size(); }
  GameObject* child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  // Moves this object under `parent` (null: to the scene's roots), last among its siblings.
  void setParent(GameObject* parent, bool keepWorldPosition = true);
  int siblingIndex() const;
  void setSiblingIndex(int index);
  bool isChildOf(const GameObject* ancestor) const;
  // "Root/Child/Grandchild"
  std::string path() const;
  // A descendant by relative path ("Head/Jaw"), inactive ones included.
  GameObject* findChild(std::string_view relativePath) const;

  // Components, in the order they were added.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Component* addComponent(const ComponentKind* kind);
  Component* addComponent(std::string_view kindName);
  template <class T> T* addComponent();
  Component* getComponent(std::string_view kindName) const;
  template <class T> T* getComponent() const;
  template <class T> std::vector<T*> getComponents() const;
  template <class T> T* getComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  template <class T> T* getComponentInParent() const;

  // Calls a registered method by name on every live component that has one; returns how
  // many did. None having it is logged unless `quietIfNone`.
  int sendMessage(std::string_view method, const Arg& arg = {}, bool quietIfNone = false);

  // Depth first, this object first, children in sibling order.
  template <class F> void visit(F&& f, bool includeInactive = true);

 private:
  friend class Scene;
  friend struct ComponentAccess;
  friend class SceneBuilder;

  void refreshActive(bool parentActive);
  Component* attachComponent(std::unique_ptr<Component> c, const ComponentKind* kind);

  std::string name_;
  std::string tag_ = "Untagged";
  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<GameObject>> children_;
  // What each frame reads together sits together, in front of the transform (with its cache,
  // most of the object's size): flags, layer, the parent link every world read follows.
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyQueued_ = false;
  bool kept_ = false;       // survives scene loads
  bool unlinking_ = false;  // a top object of the batch being destroyed now
  GameObject* parent_ = nullptr;
  Transform transform_{this};
};

// The object at "Root/Child/..." among these roots, inactive ones included.
GameObject* findByPath(std::span<const std::unique_ptr<GameObject>> roots, std::string_view path);

template <class T>
T* GameObject::getComponent() const {
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  return out;
}

template <class F>
void GameObject::visit(F&& f, bool includeInactive) {
  if (!includeInactive && !activeInHierarchy_) return;
  f(this);
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->visit(f, includeInactive);
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = getComponent<T>()) return t;
  for (const auto& c : children_) {
    if (T* t = c->getComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  const_cast<GameObject*>(this)->visit([&](GameObject* g) {
    for (const auto& c : g->components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
  }, includeInactive);
  return out;
}

template <class T>
T* GameObject::getComponentInParent() const {
  for (const GameObject* g = this; g; g = g->parent_) {
    if (T* t = g->getComponent<T>()) return t;
  }
  return nullptr;
}

template <class T>
T* GameObject::addComponent() {
  Registry& r = Registry::instance();
  const ComponentKind* k = r.kindOf(typeid(T));
  if (!k) k = r.anonymousKind(typeid(T), typeid(T).name(), detail::callbackMask<T>(), detail::factory<T>());
  return static_cast<T*>(addComponent(k));
}

template <class T>
T* Component::getComponent() const { return owner_->getComponent<T>(); }
template <class T>
T* Component::getComponentInChildren(bool includeInactive) const { return owner_->getComponentInChildren<T>(includeInactive); }
template <class T>
T* Component::getComponentInParent() const { return owner_->getComponentInParent<T>(); }
inline Transform& Component::transform() const { return owner_->transform(); }

}  // namespace eng
