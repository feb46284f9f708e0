#pragma once
// A drawable mesh of heightfield samples, in the terrain's own frame (corner at the origin,
// spanning +X by size.x and +Z by size.z), cut along the same diagonals as the collision
// shape and coloured by height and slope.
#include "engine/core/Math.h"
#include "engine/model/Mesh.h"
#include "engine/physics/TerrainData.h"

namespace eng {

struct TerrainColours {
  Color low{0.76f, 0.7f, 0.5f, 1};     // shore sand
  Color mid{0.55f, 0.62f, 0.28f, 1};   // grass
  Color high{0.74f, 0.66f, 0.38f, 1};  // dry grass on the tops
  Color steep{0.5f, 0.42f, 0.33f, 1};  // bare earth on slopes
};

// A square of cells whose triangles are contiguous in the mesh, so it can be culled alone.
struct TerrainBlock {
  int first = 0, count = 0;  // into the mesh's indices
  vec3 min{0, 0, 0}, max{0, 0, 0};
};
inline constexpr int kTerrainBlockCells = 8;

// Empty when the samples make no terrain. The triangles go block by block (rows of blocks,
// then rows of cells within each), listed in `blocks` when it is given.
Mesh buildTerrainMesh(const TerrainSamples& samples, vec3 size, const TerrainColours& colours = {},
                      std::vector<TerrainBlock>* blocks = nullptr);

}  // namespace eng
