/*
 * Recolours and moves a fixed set of dots each frame to show where animals stand around the
 * player. awake finds the player and caches each dot's image, and a delayed kostilStart collects
 * the animals already in the scene. update then joins the spawner's animals with those, in that
 * order, and gives entry i of the joined list to dot i.
 */
#include "game/ui/Radar.h"

#include <algorithm>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/wildlife/BotController.h"

TIDEMAW_COMPONENT(Radar) {
  d.field("pull", &Radar::pull);
  d.field("radarObjects", &Radar::radarObjects);
  d.field("questBots", &Radar::questBots);
  d.field("calpha", &Radar::calpha);
  d.field("a", &Radar::a);
  d.method("kostilStart", &Radar::kostilStart);
}

void Radar::awake() {
  calpha = eng::Color{1, 1, 1, 0};
  eng::GameObject* player = gameObject()->scene()->find("Player");
  playerTransform = player ? &player->transform() : nullptr;
  if (!player) eng::log::warn(gameObject()->path() + ": Radar finds no object \"Player\"; it shows nothing");
  pullAnimals.clear();
  questNPCes.clear();
  // Hand-placed animals wake in the same load; a moment later they are all there.
  invoke("kostilStart", 0.02f);
  botColor.clear();
  // A missing dot or image still gets an entry, so botColor[i] stays matched with radarObjects[i].
  for (const auto& dot : radarObjects) botColor.emplace_back(dot ? dot->getComponent<eng::Image>() : nullptr);
}

void Radar::kostilStart() {
  questNPCes.clear();
  for (NPCBehaviour* npc : gameObject()->scene()->findComponents<NPCBehaviour>()) questNPCes.emplace_back(npc);
}

void Radar::update() {
  eng::Transform* player = playerTransform.get();
  if (!player) return;
  a = player->eulerAngles().y;
  transform().setLocalEulerAngles({0, 0, a});
  for (const auto& image : botColor) {
    // The alpha of calpha is 0 after awake, so a dot that gets no animal this frame stays
    // invisible.
    if (image) image->color = calpha;
  }

  // The dots go to the animals out first, then the quest animals: only as many as there are
  // dots are looked at, however big the crowd.
  spawned_.clear();
  if (BotController* spawner = BotController::Instance.get()) spawner->GetSpawnedObjects(spawned_, radarObjects.size());
  npces.clear();
  pullAnimals.clear();
  for (NPCBehaviour* npc : spawned_) {
    npces.emplace_back(npc);
    pullAnimals.emplace_back(&npc->transform());
  }
  for (const auto& q : questNPCes) {
    // With 10 dots and 7 spawned animals, at most 3 quest animals are added.
    if (npces.size() >= radarObjects.size()) break;
    npces.push_back(q);
  }

  const eng::vec3 from = player->position();
  const size_t shown = std::min(npces.size(), radarObjects.size());
  for (size_t i = 0; i < shown; ++i) {
    NPCBehaviour* npc = npces[i].get();
    eng::GameObject* dot = radarObjects[i].get();
    if (!npc || !dot) continue;
    const eng::vec3 d = npc->transform().position() - from;
    eng::Color c = calpha;
    // Offsets of 50 and 40 give 4100 and show; 50 and 50 give 5000 and stay hidden. Damage is
    // tested first, so an agressive animal that does no damage is still green.
    if (glm::dot(d, d) < kRangeSqr) c = npc->damage <= 0 ? kHarmless : npc->agressive ? kAggressive : kNeutral;
    if (i < botColor.size() && botColor[i]) botColor[i]->color = c;
    dot->transform().setLocalPosition({d.x, d.z, 0});
  }
}
