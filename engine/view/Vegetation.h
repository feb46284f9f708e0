#pragma once
// Plants and stones scattered by the thousand: one model repeated at seeded places on the
// terrain, drawn with instancing. No scene object per plant, so grass costs no frame callback.
//   { "type": "Vegetation", "model": "grass", "count": 3000, "area": [150, 150], "seed": 7 }
// Placement uses its own generator, never the game's random stream, so adding plants does not
// change a game run. Places are taken once, when the instances are first asked for after the
// component came live (the renderer does on its first frame); `Scatter` takes them again.
#include <cstdint>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/model/ModelData.h"

namespace eng {

struct VegetationInstance {
  vec3 position{0, 0, 0};  // world, on the ground
  quat rotation{1, 0, 0, 0};
  float scale = 1;
  Color tint;  // colour x a little brightness jitter
};

// Instances of one square of the ground, kept together so a chunk is culled at once.
struct VegetationChunk {
  int first = 0, count = 0;               // into instances()
  vec3 min{0, 0, 0}, max{0, 0, 0};        // of the instances' positions
};

class Vegetation : public Component {
 public:
  static constexpr float kChunkSize = 8;  // metres; the grain of culling and of the far model
  static constexpr int kMaxCount = 100000;

  Asset<ModelData> model;
  Asset<ModelData> farModel;  // drawn instead beyond farDistance; none: the model throughout
  float farDistance = 0;      // metres from the camera; 0: no far model
  int count = 100;
  int seed = 1;
  vec2 area{40, 40};          // full extents along the object's X and Z, centred on it
  float radius = 0;           // above 0: a disc of this radius instead of the rectangle
  vec2 scale{0.8f, 1.2f};     // uniform scale, lowest and highest
  float tilt = 0;             // largest lean from upright, degrees
  bool randomYaw = true;
  Color colour;               // tints the model's colours
  float colourJitter = 0.1f;  // brightness varies by up to this fraction
  bool avoidWater = true;     // no plant on ground under a WaterPlane's surface
  float drawDistance = 0;     // metres; plants shrink away towards it; 0: the camera's far plane
  bool castShadows = true;

  void onEnable() override;
  void onDisable() override;

  // Takes the places again (after fields changed or the ground moved).
  void Scatter();
  // Sorted chunk by chunk; placed first if needed.
  const std::vector<VegetationInstance>& instances();
  const std::vector<VegetationChunk>& chunks();
  // Changes whenever the places are taken; unique across all components of the process.
  uint64_t version() const { return version_; }

  // The live ones, in the order they came live (one engine runs at a time).
  static const std::vector<Vegetation*>& live();

 private:
  void place();
  bool dirty_ = true;
  uint64_t version_ = 0;
  std::vector<VegetationInstance> instances_;
  std::vector<VegetationChunk> chunks_;
};

}  // namespace eng
