/*
 * Copies a game object tree in two passes. cloneShape builds the objects and components and maps
 * each original to its counterpart; copyAllFields then walks both trees in step and copies the
 * reflected fields. The map is complete before the first field is copied, so a field's copy can
 * look up a counterpart anywhere in the tree.
 */
#include "engine/core/Clone.h"

#include "engine/core/Log.h"

namespace eng {

struct ComponentAccess {
  static void attachDetached(GameObject& go, std::unique_ptr<Component> c, const ComponentKind* k, bool enabled) {
    c->enabled_ = enabled;
    go.attachComponent(std::move(c), k);
  }
  static void copyObjectState(const GameObject& from, GameObject& to) {
    to.tag_ = from.tag_;
    to.layer_ = from.layer_;
    to.activeSelf_ = from.activeSelf_;
    // The copy has no parent yet, so its own flag decides; addChild refreshes this for children.
    to.activeInHierarchy_ = from.activeSelf_;
    to.transform_.setLocalPosition(from.transform_.localPosition());
    to.transform_.setLocalRotation(from.transform_.localRotation());
    to.transform_.setLocalScale(from.transform_.localScale());
  }
  static void addChild(GameObject& parent, std::unique_ptr<GameObject> child) {
    child->parent_ = &parent;
    child->refreshActive(parent.activeInHierarchy_);
    parent.children_.push_back(std::move(child));
  }
};

namespace {
std::unique_ptr<GameObject> cloneShape(const GameObject& src, CopyContext& ctx) {
  auto dst = std::make_unique<GameObject>(src.name());
  ComponentAccess::copyObjectState(src, *dst);
  ctx.map[&src] = dst.get();
  for (const auto& c : src.components()) {
    const ComponentKind* k = c->kind();
    // A component left out here gets no map entry, which is how copyAllFields knows to pass over
    // it.
    if (!k || !k->create) {
      log::warn("copy of \"" + src.path() + "\" leaves out a component that cannot be made by kind");
      continue;
    }
    auto made = k->create();
    // Taken before the move, since the map still needs the address afterwards.
    Component* raw = made.get();
    ComponentAccess::attachDetached(*dst, std::move(made), k, c->enabled());
    ctx.map[c.get()] = raw;
  }
  for (const auto& child : src.children()) ComponentAccess::addChild(*dst, cloneShape(*child, ctx));
  return dst;
}

void copyAllFields(const GameObject& src, GameObject& dst, const CopyContext& ctx) {
  for (const auto& c : src.components()) {
    auto it = ctx.map.find(c.get());
    if (it != ctx.map.end()) copyFields(*c, *static_cast<Component*>(it->second), ctx);
  }
  // Pairs children by index, which relies on cloneShape adding one copy per child in the original
  // order.
  for (std::size_t i = 0; i < src.childCount(); ++i) copyAllFields(*src.child(i), *dst.child(i), ctx);
}
}  // namespace

void copyFields(const Component& from, Component& to, const CopyContext& ctx) {
  const ComponentKind* k = from.kind();
  // Fields are copied only between components of the same kind; otherwise the target is silently
  // left as it was.
  if (!k || k != to.kind()) return;
  auto* src = static_cast<void*>(const_cast<Component*>(&from));
  auto* dst = static_cast<void*>(&to);
  for (const FieldInfo& f : k->fields) f.type->copy(f.address(dst), f.address(src), ctx);
}

std::unique_ptr<GameObject> cloneTree(const GameObject& original) {
  CopyContext ctx;
  auto copy = cloneShape(original, ctx);
  copyAllFields(original, *copy, ctx);
  return copy;
}

}  // namespace eng
