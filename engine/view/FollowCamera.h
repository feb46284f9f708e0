#pragma once
// A third-person camera: behind and above a target, looking at a point over it. It follows
// smoothly (exponential approach, the same path at any frame rate), swings round the target
// with a stick or a mouse drag (yaw all round, pitch within limits), and a few seconds after
// the last such input swings back behind it. It keeps out of the ground: a ray from the target
// to the camera pulls it in in front of what it hits, and a ray down at the camera keeps it a
// margin above the ground. Obstacles (trees, rocks, walls, big animals) pull it in likewise and
// keep room round it; over water it stays a margin above the surface. Runs in lateUpdate,
// after the target moved; game time only.
//
//   { "type": "FollowCamera", "target": "Player", "distance": 6, "height": 2.5,
//     "groundMask": ["Ground"] }
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"

namespace eng {

struct RaycastHit;

class FollowCamera : public Component {
 public:
  Ref<GameObject> target;
  float distance = 6;       // m behind the target, along the ground, at rest
  float height = 2.5f;      // m above the target's origin, at rest
  float lookHeight = 1;     // m above the target's origin: the point looked at and orbited
  float smoothing = 0.12f;  // s for the look point to close 63% of the way; 0 follows at once
  float rotationSmoothing = 0.2f;  // s likewise for swinging round (turns, orbit, return)
  float orbitSpeed = 120;   // degrees per second at full stick
  float dragSpeed = 12;     // degrees per unit of the mouse axes (a unit is 50 pixels)
  float minPitch = -10;     // degrees of the camera above the look point, seen from it
  float maxPitch = 65;
  float returnDelay = 3;    // s without orbit input before it swings back behind
  float returnSmoothing = 0.6f;
  LayerMask groundMask;     // what it keeps out of (the target's own colliders are skipped)
  // Solid things it must not show from inside (trees, rocks, walls, big animals): they pull it
  // in like the ground does, but never lift it as the ground probe would. None by default.
  LayerMask obstacleMask{0};
  float clearance = 0.4f;       // m of room it keeps round itself from obstacles (the near plane's corners)
  float waterMargin = 0.8f;     // m kept above a water surface (WaterPlane) under the camera
  float groundMargin = 0.5f;    // m kept above the ground under the camera
  float obstacleMargin = 0.3f;  // m kept in front of what lies between target and camera
  float minDistance = 1;        // m: pulled in no closer than this
  std::string lookXAxis = "Look X";  // sticks: a rate
  std::string lookYAxis = "Look Y";
  std::string dragXAxis = "Mouse X";  // mouse: a movement, read while dragButton is held
  std::string dragYAxis = "Mouse Y";
  std::string dragButton = "Orbit";   // empty: the mouse axes always orbit
  bool invertY = false;

  // Orbit away from the resting place behind the target, in degrees.
  float yawOffset() const { return yawOffset_; }
  float pitchOffset() const { return pitchOffset_; }
  // Jumps to where it is heading this frame (after a teleport or a cut).
  void Snap() { placed_ = false; }

  void lateUpdate() override;

 private:
  std::optional<RaycastHit> cast(vec3 from, vec3 direction, float length, LayerMask mask) const;
  bool blocked(vec3 at) const;  // an obstacle within `clearance` of the point
  float aboveWater(vec3 at) const;
  bool isTargetPart(const GameObject* go) const;
  float restPitch() const;

  float yawOffset_ = 0, pitchOffset_ = 0;
  float yaw_ = 0, pitch_ = 0, targetYaw_ = 0;
  float distance_ = 0;  // along the view ray, after pulling in
  float sinceOrbit_ = 0;
  vec3 pivot_{0, 0, 0};
  bool placed_ = false;
  bool warnedNoTarget_ = false;
};

}  // namespace eng
