/*
 * Turns local values into world pose, scale and matrices on demand. Local setters store a value
 * and raise changed_; world reads go through refresh(), which asks current() and, when something
 * is stale, has refreshChain() recompute from the root down. World setters go the other way, using
 * the parent's refreshed cache to turn their input into local values. matrix() and inverseMatrix()
 * trust their valid flags, so a refresh() must come before them.
 */
#include "engine/core/Transform.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"

namespace eng {

namespace {
// Maps an angle into 0 up to 360. fmod keeps the sign, so -90 needs the added turn to become 270,
// and a value just below 360 snaps to 0 so that rounding noise around zero does not read as a full
// turn.
float wrapDegrees(float d) {
  d = std::fmod(d, 360.f);
  if (d < 0) d += 360.f;
  if (d >= 360.f - 1e-4f) d = 0;
  return d;
}
}  // namespace

Ref<Transform>::Ref(Transform* t) {
  if (GameObject* go = t ? t->gameObject() : nullptr) {
    index_ = go->handleIndex();
    generation_ = go->handleGeneration();
  }
}

// Looks the owner up by handle on each call and takes its transform from there; generation 0 means
// no target, and a handle that resolves to nothing gives null.
Transform* Ref<Transform>::get() const {
  if (generation_ == 0) return nullptr;
  auto* go = static_cast<GameObject*>(detail::resolveHandle(index_, generation_));
  return go ? &go->transform() : nullptr;
}

quat Transform::fromEuler(vec3 deg) {
  vec3 r = glm::radians(deg);
  return glm::angleAxis(r.y, vec3(0, 1, 0)) * glm::angleAxis(r.x, vec3(1, 0, 0)) * glm::angleAxis(r.z, vec3(0, 0, 1));
}

vec3 Transform::toEuler(quat q) {
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // For the Y * X * Z order of fromEuler this element is minus the sine of x. Rounding can push it
  // slightly past 1, where asin would give NaN, hence the clamp.
  float s = glm::clamp(-m[2][1], -1.f, 1.f);
  float x = std::asin(s), y, z;
  if (std::abs(s) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down, y and z turn about the same line and only their combination is
    // known. z is set to 0 and y takes it all: (90, 30, 10) reads back as (90, 20, 0).
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  vec3 d = glm::degrees(vec3(x, y, z));
  return {wrapDegrees(d.x), wrapDegrees(d.y), wrapDegrees(d.z)};
}

const Transform* Transform::parentTransform() const {
  GameObject* p = owner_ ? owner_->parent() : nullptr;
  return p ? &p->transform() : nullptr;
}

namespace {
// One counter for every transform: a stamp is never given twice, so equal stamps mean the
// very same computed state, whatever was reparented or destroyed in between.
uint64_t g_lastStamp = 0;
}  // namespace

bool Transform::current() const {
  for (const Transform* t = this;;) {
    if (t->changed_ || t->stamp_ == 0) return false;
    const Transform* p = t->parentTransform();
    if (!p) return t->parentStamp_ == 0;  // made a root since: computed again
    // A parent recomputed from stamp 5 to 9 no longer matches a child that remembers 5, so the
    // child is stale even though its own values did not change.
    if (p->stamp_ != t->parentStamp_) return false;
    t = p;
  }
}

void Transform::refresh() const {
  // Most reads find the whole chain as it was: one pass up, no recursion.
  if (current()) return;
  refreshChain();
}

// Recurses to the root first, so a parent's stamp is settled before the child compares with it. A
// level that still matches returns early and keeps its stamp, which keeps the caches of its other
// children valid.
void Transform::refreshChain() const {
  const Transform* p = parentTransform();
  uint64_t ps = 0;
  if (p) {
    p->refreshChain();
    ps = p->stamp_;
  }
  if (!changed_ && stamp_ != 0 && ps == parentStamp_) return;
  if (p) {
    position_ = vec3(p->matrix() * vec4(localPosition_, 1));
    rotation_ = p->rotation_ * localRotation_;
    // A product per axis: it ignores the skew that a rotated child gets under an unevenly scaled
    // parent, which only the matrix holds.
    lossyScale_ = p->lossyScale_ * localScale_;
  } else {
    position_ = localPosition_;
    rotation_ = localRotation_;
    lossyScale_ = localScale_;
  }
  parentStamp_ = ps;
  stamp_ = ++g_lastStamp;
  changed_ = false;
  matrixValid_ = false;
  inverseValid_ = false;
}

const glm::mat4& Transform::matrix() const {
  if (!matrixValid_) {
    const glm::mat4 local = glm::translate(glm::mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                            glm::scale(glm::mat4(1), localScale_);
    const Transform* p = parentTransform();
    matrix_ = p ? p->matrix() * local : local;
    matrixValid_ = true;
  }
  return matrix_;
}

const glm::mat4& Transform::inverseMatrix() const {
  if (!inverseValid_) {
    inverse_ = glm::inverse(matrix());
    inverseValid_ = true;
  }
  return inverse_;
}

uint64_t Transform::worldVersion() const {
  // Pending sets have to be worked in first, or the old stamp would hide them.
  refresh();
  return stamp_;
}

void Transform::setLocalRotation(quat q) {
  localRotation_ = glm::normalize(q);
  changed_ = true;
}
vec3 Transform::localEulerAngles() const { return toEuler(localRotation_); }
void Transform::setLocalEulerAngles(vec3 d) {
  localRotation_ = fromEuler(d);
  changed_ = true;
}

glm::mat4 Transform::localToWorld() const {
  refresh();
  return matrix();
}

glm::mat4 Transform::worldToLocal() const {
  refresh();
  return inverseMatrix();
}

vec3 Transform::position() const {
  refresh();
  return position_;
}

// Stores the local point that lands on v. Under an unrotated parent at (10, 0, 0) with scale 2, a
// v of (14, 0, 0) is stored as (2, 0, 0).
void Transform::setPosition(vec3 v) {
  if (const Transform* p = parentTransform()) {
    p->refresh();
    localPosition_ = vec3(p->inverseMatrix() * vec4(v, 1));
  } else {
    localPosition_ = v;
  }
  changed_ = true;
}

quat Transform::rotation() const {
  refresh();
  return rotation_;
}

void Transform::setRotation(quat q) {
  if (const Transform* p = parentTransform()) {
    p->refresh();
    // World rotation is parent times local, so the parent's part is taken off from the left.
    q = glm::inverse(p->rotation_) * q;
  }
  localRotation_ = glm::normalize(q);
  changed_ = true;
}

vec3 Transform::eulerAngles() const { return toEuler(rotation()); }
void Transform::setEulerAngles(vec3 d) { setRotation(fromEuler(d)); }

vec3 Transform::lossyScale() const {
  refresh();
  return lossyScale_;
}

void Transform::setForward(vec3 d) {
  if (glm::dot(d, d) < 1e-12f) return;
  // An up vector parallel to the direction gives no usable basis, so a nearly vertical direction
  // uses +Z as up.
  vec3 up = std::abs(glm::normalize(d).y) > 0.9999f ? vec3(0, 0, 1) : vec3(0, 1, 0);
  setRotation(glm::quatLookAtLH(glm::normalize(d), up));
}

void Transform::lookAt(vec3 target, vec3 worldUp) {
  vec3 d = target - position();
  if (glm::dot(d, d) < 1e-12f) return;
  d = glm::normalize(d);
  if (std::abs(glm::dot(d, glm::normalize(worldUp))) > 0.9999f) {
    setForward(d);
    return;
  }
  setRotation(glm::quatLookAtLH(d, worldUp));
}

void Transform::translate(vec3 delta, Space space) {
  // A Self delta is turned but not scaled, so its length is in world units.
  setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::rotate(vec3 deg, Space space) {
  quat r = fromEuler(deg);
  if (space == Space::Self) {
    // Multiplying on the right turns about the object's own axes; the world case multiplies on the
    // left.
    setLocalRotation(localRotation_ * r);
  } else {
    setRotation(r * rotation());
  }
}

// Swings the position around the point and turns the object by the same amount: 90 degrees about
// +Y through the origin takes (1, 0, 0) to (0, 0, -1).
void Transform::rotateAround(vec3 point, vec3 axis, float degrees) {
  if (glm::dot(axis, axis) < 1e-12f) return;
  quat r = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  setPosition(point + r * (position() - point));
  setRotation(r * rotation());
}

vec3 Transform::transformPoint(vec3 p) const {
  refresh();
  return vec3(matrix() * vec4(p, 1));
}
vec3 Transform::inverseTransformPoint(vec3 p) const {
  refresh();
  return vec3(inverseMatrix() * vec4(p, 1));
}
// Directions use rotation alone, so position and scale have no effect and length is kept.
vec3 Transform::transformDirection(vec3 d) const { return rotation() * d; }
vec3 Transform::inverseTransformDirection(vec3 d) const { return glm::inverse(rotation()) * d; }

}  // namespace eng
