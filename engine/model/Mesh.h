#pragma once
// A triangle mesh on the CPU: what a renderer uploads. Flat shaded: every face has its own
// vertices, so a vertex normal is its face's normal and the low-poly facets stay crisp.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

// Colour laid over a low-detail mesh in bands across one direction: the details that only
// coloured the part's surface (stripes round a body or a leg, a hoof, a muzzle) drawn as paint
// instead of triangles. Only the mesh's first `vertices` vertices (the part's own shape) take it.
struct MeshPaint {
  vec3 axis{0, 1, 0};        // unit, in the mesh's frame
  float from = 0, to = 1;    // the strip's ends along it; texel i is centred at from + (i + 0.5) / size * (to - from)
  std::vector<Color> strip;  // alpha 1: that colour instead of the vertex's; alpha 0: the vertex's own
  uint32_t vertices = 0;
};

struct Mesh {
  std::vector<vec3> positions;
  std::vector<vec3> normals;     // unit length, one per vertex
  std::vector<Color> colours;    // per vertex, as authored (sRGB)
  std::vector<uint32_t> indices; // three per triangle; cross(b - a, c - a) points out of the face
  vec3 boundsMin{0, 0, 0};
  vec3 boundsMax{0, 0, 0};
  // A cheaper stand-in for distant views (fewer sides, small details left out); null: none.
  std::shared_ptr<const Mesh> lowDetail;
  // Low-detail meshes only: bands of colour painted over it (null: none), and the size of
  // the largest thing it leaves out of the full mesh or changes in its outline, in metres: how
  // far away it can stand in for the full mesh unseen.
  std::shared_ptr<const MeshPaint> paint;
  float lostDetail = 0;

  std::size_t vertexCount() const { return positions.size(); }
  std::size_t triangleCount() const { return indices.size() / 3; }
  bool empty() const { return indices.empty(); }
};

// Appends flat faces to a mesh. Degenerate faces (no area) are dropped, so no normal is NaN.
class MeshBuilder {
 public:
  explicit MeshBuilder(Mesh& mesh) : mesh_(mesh) {}

  void triangle(vec3 a, vec3 b, vec3 c, Color colour);
  // A planar quad a-b-c-d in order around its edge; a collapsed edge makes it a triangle.
  void quad(vec3 a, vec3 b, vec3 c, vec3 d, Color colour);
  // A planar convex polygon, corners in order; its corners are shared by its triangles.
  void polygon(const vec3* corners, std::size_t count, Color colour);
  // Recomputes the bounds from the positions.
  void finish();

 private:
  uint32_t vertex(vec3 p, vec3 n, Color colour);
  Mesh& mesh_;
};

}  // namespace eng
