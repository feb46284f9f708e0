#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "game/wildlife/NPCBehaviour.h"

// The mini-map: turns with the player's heading so that forward is up, and puts one dot per
// nearby animal, coloured by danger (green harmless, yellow can hurt, red attacks on sight).
// The animals are the spawner's plus those in the scene just after the radar was made.
class Radar : public eng::Component {
 public:
  eng::Ref<eng::GameObject> pull;
  std::vector<eng::Ref<eng::Transform>> pullAnimals;
  std::vector<eng::Ref<NPCBehaviour>> npces;
  std::vector<eng::Ref<NPCBehaviour>> questNPCes;
  std::vector<eng::Ref<eng::GameObject>> radarObjects;
  eng::Ref<eng::GameObject> questBots;
  eng::Ref<eng::Transform> playerTransform;
  static constexpr float MAXR = 150;
  eng::Color calpha{1, 1, 1, 0};
  float x = 0, y = 0;
  float a = 0;
  std::vector<eng::Ref<eng::Image>> botColor;

  // Squared range of a shown dot (about 70.36 units, height difference included).
  static constexpr float kRangeSqr = 4950;
  static constexpr eng::Color kHarmless{0, 1, 0, 1};
  static constexpr eng::Color kNeutral{1, 0.9215686f, 0.0156863f, 1};
  static constexpr eng::Color kAggressive{1, 0, 0, 1};

  void awake() override;
  void update() override;
  void kostilStart();

 private:
  std::vector<NPCBehaviour*> spawned_;  // reused every frame
};
