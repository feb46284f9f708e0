#pragma once
// A model: a rig of named parts, each a primitive shape (plus detail shapes merged into it)
// with a parent, a place and a joint. Read from content/models/NAME.json; every part's mesh
// is built once at load and shared by every object that shows the model.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/Mesh.h"
#include "engine/model/Primitives.h"

namespace eng {

// A shape merged into a part's mesh: it moves with the part and cannot be animated alone.
struct ModelDetail {
  ShapeParams shape;
  vec3 position{0, 0, 0};  // its centre, from the part's centre
  vec3 rotation{0, 0, 0};  // about its centre, Euler degrees
};

struct ModelPart {
  std::string name;
  std::string parent;      // empty: the model's root object
  int parentIndex = -1;    // into ModelData::parts; a parent always comes before its children
  ShapeParams shape;       // Shape::None for a bare joint
  std::vector<ModelDetail> details;
  // All lengths already multiplied by the model's scale.
  vec3 position{0, 0, 0};  // the part's centre, from the parent's pivot (the root's origin)
  vec3 rotation{0, 0, 0};  // rest rotation about the pivot, Euler degrees
  vec3 pivot{0, 0, 0};     // the joint, from the part's centre
  vec3 tilt{0, 0, 0};      // turns the geometry about the pivot, leaving the joint's frame alone
  std::string mirrorOf;    // the part this one mirrors across x = 0, if it was made by "mirror"
  // In the part object's frame (origin at the pivot). Null when the part draws nothing.
  std::shared_ptr<const Mesh> mesh;

  // Where the part's object sits in its parent's object.
  vec3 localPosition() const { return position + pivot; }
  int triangleCount() const { return mesh ? int(mesh->triangleCount()) : 0; }
};

struct ModelData {
  std::string name;
  std::string file;  // as read, for messages
  float scale = 1;
  std::vector<ModelPart> parts;

  const ModelPart* part(std::string_view partName) const;
  int partIndex(std::string_view partName) const;
  int triangleCount() const;
  int vertexCount() const;
  // Each part object's frame in the model root's frame, at rest (parts' own rotations only).
  std::vector<glm::mat4> restPose() const;
  // The box around every mesh at rest, in the root's frame (zero when nothing draws).
  void restBounds(vec3& min, vec3& max) const;
};

// Safety limits for data from files: a bad file is refused, not built.
inline constexpr int kMaxModelParts = 128;
inline constexpr int kMaxPartDetails = 64;
inline constexpr int kMaxModelTriangles = 10000;
inline constexpr int kMaxBaseDepth = 8;
inline constexpr float kMaxModelLength = 1000;

// Reads a model file (and the files it is based on, from the same folder) and builds its
// meshes. On failure returns false with one message naming the file, line and part.
bool loadModelFile(const std::filesystem::path& file, std::string name, ModelData& out, std::string& error);

}  // namespace eng
