#pragma once
// Position, rotation and scale of a scene object, local to its parent. Axes: +X right,
// +Y up, +Z forward; Euler angles in degrees, applied Z, then X, then Y.
//
// World values are cached. A setter only marks its own transform changed; a read checks the
// chain up to the root and recomputes what is stale, each level against its parent's cache.
// Every recompute takes a fresh stamp from one engine-wide counter, and a cache remembers its
// parent's stamp: a moved ancestor or a new parent (set by any path, copies and loaders
// included) is noticed without anything being told, and writes cost nothing per descendant.
// The cached values are the same expressions over the same local values as an uncached
// walk, so results do not depend on when anything was read.
#include <cstdint>

#include "engine/core/Math.h"

namespace eng {

class GameObject;

enum class Space { Self, World };

class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(vec3 p) {
    localPosition_ = p;
    changed_ = true;
  }
  quat localRotation() const { return localRotation_; }
  void setLocalRotation(quat q);
  vec3 localScale() const { return localScale_; }
  void setLocalScale(vec3 s) {
    localScale_ = s;
    changed_ = true;
  }
  vec3 localEulerAngles() const;
  void setLocalEulerAngles(vec3 degrees);

  vec3 position() const;
  void setPosition(vec3 p);
  quat rotation() const;
  void setRotation(quat q);
  vec3 eulerAngles() const;
  void setEulerAngles(vec3 degrees);
  vec3 lossyScale() const;

  vec3 forward() const { return rotation() * vec3(0, 0, 1); }
  vec3 right() const { return rotation() * vec3(1, 0, 0); }
  vec3 up() const { return rotation() * vec3(0, 1, 0); }
  void setForward(vec3 direction);

  void lookAt(vec3 target, vec3 worldUp = vec3(0, 1, 0));
  void translate(vec3 delta, Space space = Space::Self);
  void rotate(vec3 eulerDegrees, Space space = Space::Self);
  void rotateAround(vec3 point, vec3 axis, float degrees);

  glm::mat4 localToWorld() const;
  glm::mat4 worldToLocal() const;
  vec3 transformPoint(vec3 p) const;
  vec3 inverseTransformPoint(vec3 p) const;
  vec3 transformDirection(vec3 d) const;
  vec3 inverseTransformDirection(vec3 d) const;

  // Changes whenever the world pose or scale may have changed: a set on this transform or an
  // ancestor, or a new parent. Equal numbers mean nothing moved, so a system keeping a copy
  // of the world pose (physics) can skip reading it. Never 0.
  uint64_t worldVersion() const;

  GameObject* gameObject() const { return owner_; }

  static quat fromEuler(vec3 degrees);
  static vec3 toEuler(quat q);

 private:
  const Transform* parentTransform() const;
  // Brings the world cache of this transform and its ancestors up to date.
  void refresh() const;
  // Whether refresh would recompute nothing: each level unchanged and computed against its
  // parent's present stamp, up to the root.
  bool current() const;
  void refreshChain() const;
  // After refresh(): the matrices, built on first use.
  const glm::mat4& matrix() const;
  const glm::mat4& inverseMatrix() const;

  GameObject* owner_;
  mutable uint64_t stamp_ = 0;        // of the last recompute; 0 before the first
  mutable uint64_t parentStamp_ = 0;  // the parent's stamp it was computed against; 0 for a root
  mutable bool changed_ = true;       // a local value was set since
  mutable bool matrixValid_ = false;
  mutable bool inverseValid_ = false;
  vec3 localPosition_{0, 0, 0};
  quat localRotation_{1, 0, 0, 0};
  vec3 localScale_{1, 1, 1};
  mutable vec3 position_{0, 0, 0};
  mutable quat rotation_{1, 0, 0, 0};
  mutable vec3 lossyScale_{1, 1, 1};
  mutable glm::mat4 matrix_{1};
  mutable glm::mat4 inverse_{1};
};

}  // namespace eng
