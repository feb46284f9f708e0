#pragma once
// Position, rotation and scale of a scene object, local to its parent. Axes: +X right,
// +Y up, +Z forward; Euler angles in degrees, applied Z, then X, then Y.
#include "engine/core/Math.h"

namespace eng {

class GameObject;

enum class Space { Self, World };

class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(vec3 p) { localPosition_ = p; }
  quat localRotation() const { return localRotation_; }
  void setLocalRotation(quat q);
  vec3 localScale() const { return localScale_; }
  void setLocalScale(vec3 s) { localScale_ = s; }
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

  GameObject* gameObject() const { return owner_; }

  static quat fromEuler(vec3 degrees);
  static vec3 toEuler(quat q);

 private:
  const Transform* parentTransform() const;
  GameObject* owner_;
  vec3 localPosition_{0, 0, 0};
  quat localRotation_{1, 0, 0, 0};
  vec3 localScale_{1, 1, 1};
};

}  // namespace eng
