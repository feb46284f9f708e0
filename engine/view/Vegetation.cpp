/*
 * Turns a few fields into seeded plant instances grouped by ground square. Enabling the component
 * or calling Scatter only sets a dirty flag; the next call to instances() or chunks() runs
 * place(), which mends the fields, gathers terrain and water, draws random places and sorts the
 * accepted ones into chunks. The references those two calls return point at member vectors that
 * place() refills, so version() tells a reader when copied data is out of date. Enabled components
 * are kept in one list shared by the process.
 */
#include "engine/view/Vegetation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/view/RenderModule.h"
#include "engine/view/WaterPlane.h"

namespace eng {

TIDEMAW_COMPONENT(Vegetation) {
  d.field("model", &Vegetation::model);
  d.field("farModel", &Vegetation::farModel);
  d.field("farDistance", &Vegetation::farDistance);
  d.field("count", &Vegetation::count);
  d.field("seed", &Vegetation::seed);
  d.field("area", &Vegetation::area);
  d.field("radius", &Vegetation::radius);
  d.field("scale", &Vegetation::scale);
  d.field("tilt", &Vegetation::tilt);
  d.field("randomYaw", &Vegetation::randomYaw);
  d.field("colour", &Vegetation::colour);
  d.field("colourJitter", &Vegetation::colourJitter);
  d.field("avoidWater", &Vegetation::avoidWater);
  d.field("drawDistance", &Vegetation::drawDistance);
  d.field("castShadows", &Vegetation::castShadows);
  d.method("Scatter", &Vegetation::Scatter);
}

namespace {

std::vector<Vegetation*>& liveList() {
  static std::vector<Vegetation*> v;
  return v;
}

uint64_t g_versions = 0;

// PCG32 (O'Neill): small, fast and the same numbers on every machine.
class Pcg32 {
 public:
  // The increment must be odd for the generator to run through its full period, hence the | 1.
  explicit Pcg32(uint64_t seed, uint64_t stream = 0x9E3779B97F4A7C15ull) : inc_((stream << 1) | 1) {
    next();
    state_ += seed;
    next();
  }
  uint32_t next() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ull + inc_;
    const auto xorshifted = uint32_t(((old >> 18) ^ old) >> 27);
    const auto rot = uint32_t(old >> 59);
    // Rotates right by rot; the & 31 turns a shift of 32, undefined when rot is 0, into 0.
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
  }
  // Keeps the top 24 bits, which a float holds exactly, so the largest result is 16777215/16777216
  // and never rounds up to 1.
  float unit() { return float(next() >> 8) * (1.0f / 16777216.0f); }  // [0, 1)

 private:
  uint64_t state_ = 0, inc_;
};

constexpr float kPi = 3.14159265358979f;
// Dry ground this far under a water surface is still under water (shores stay clear).
constexpr float kShoreMargin = 0.15f;

bool terrainHeight(const TerrainCollider& t, vec3 p, float& y) {
  const Transform& tr = t.transform();
  const vec3 extent = t.size * glm::abs(tr.lossyScale());
  // Measures p in the terrain's own rotated axes from the corner where its footprint starts, so
  // valid x and z run from 0 to extent. Height plays no part, and y stays untouched on a miss.
  const vec3 local = glm::inverse(tr.rotation()) * (p - tr.position()) - t.center * glm::abs(tr.lossyScale());
  if (local.x < 0 || local.z < 0 || local.x > extent.x || local.z > extent.z) return false;
  y = t.heightAt(p);
  return true;
}

bool underWater(const std::vector<WaterPlane*>& waters, vec3 p) {
  for (const WaterPlane* w : waters) {
    const vec3 local = w->transform().inverseTransformPoint(p);
    // The footprint is tested in the plane's own space, the height in world space: with water at y
    // = 2, ground at 2.1 counts as under and 2.2 does not.
    if (std::abs(local.x) <= w->size.x * 0.5f && std::abs(local.z) <= w->size.y * 0.5f &&
        p.y < w->transform().position().y + kShoreMargin) {
      return true;
    }
  }
  return false;
}

// Mends bad scene values in place, one log line each.
void sanitise(Vegetation& v) {
  const std::string who = v.gameObject()->name() + ": Vegetation.";
  if (v.count < 0 || v.count > Vegetation::kMaxCount) {
    log::warn(who + "count must be 0.." + std::to_string(Vegetation::kMaxCount) + ", got " + std::to_string(v.count));
    v.count = std::clamp(v.count, 0, Vegetation::kMaxCount);
  }
  // The negated tests also catch NaN, which would slip past a plain <= 0 check.
  if (!(v.scale.x > 0) || !(v.scale.y > 0) || !std::isfinite(v.scale.x) || !std::isfinite(v.scale.y)) {
    log::warn(who + "scale must be two numbers above 0; using [1, 1]");
    v.scale = {1, 1};
  } else if (v.scale.x > v.scale.y) {
    std::swap(v.scale.x, v.scale.y);
  }
  auto nonNegative = [&](float& f, const char* name) {
    if (!(f >= 0) || !std::isfinite(f)) {
      log::warn(who + name + " must be 0 or more; using 0");
      f = 0;
    }
  };
  nonNegative(v.radius, "radius");
  nonNegative(v.area.x, "area");
  nonNegative(v.area.y, "area");
  nonNegative(v.tilt, "tilt");
  nonNegative(v.colourJitter, "colourJitter");
  nonNegative(v.drawDistance, "drawDistance");
  nonNegative(v.farDistance, "farDistance");
  v.tilt = std::min(v.tilt, 60.0f);
  v.colourJitter = std::min(v.colourJitter, 1.0f);
}

}  // namespace

const std::vector<Vegetation*>& Vegetation::live() { return liveList(); }

void Vegetation::onEnable() {
  auto& l = liveList();
  if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
  dirty_ = true;
}

void Vegetation::onDisable() { std::erase(liveList(), this); }

void Vegetation::Scatter() { dirty_ = true; }

const std::vector<VegetationInstance>& Vegetation::instances() {
  if (dirty_) place();
  return instances_;
}

const std::vector<VegetationChunk>& Vegetation::chunks() {
  if (dirty_) place();
  return chunks_;
}

void Vegetation::place() {
  dirty_ = false;
  version_ = ++g_versions;
  instances_.clear();
  chunks_.clear();
  sanitise(*this);

  if (!model) log::warn(gameObject()->name() + ": Vegetation has no model; nothing is drawn");

  std::vector<TerrainCollider*> grounds;
  Scene* scene = gameObject()->scene();
  for (TerrainCollider* t : scene ? scene->findComponents<TerrainCollider>() : std::vector<TerrainCollider*>{}) {
    if (t->isActiveAndEnabled()) grounds.push_back(t);
  }
  static const std::vector<WaterPlane*> kNoWater;
  RenderModule* rm = RenderModule::current();
  const std::vector<WaterPlane*>& waters = avoidWater && rm ? rm->waters() : kNoWater;

  const vec3 origin = transform().position();
  const quat frame = transform().rotation();
  Pcg32 rng{uint64_t(uint32_t(seed))};
  std::vector<VegetationInstance> placed;
  placed.reserve(std::size_t(count));
  // A place under water or off the ground is skipped; a few more tries keep the count.
  const int tries = count * 4;
  // Gives up after four tries a plant, so an area mostly off the terrain or under water can end
  // with fewer than count.
  for (int i = 0; i < tries && int(placed.size()) < count; ++i) {
    // Every try takes the same number of draws, so one skipped place shifts no other.
    const float u = rng.unit(), w = rng.unit(), yaw = rng.unit(), s = rng.unit(), lean = rng.unit(),
                leanDir = rng.unit(), shade = rng.unit();
    vec3 local;
    if (radius > 0) {
      // The square root spreads plants evenly, because area grows with r squared: u = 0.25 lands
      // at half the radius, and that inner disc holds a quarter of the area.
      const float r = radius * std::sqrt(u), a = 2 * kPi * w;
      local = {r * std::cos(a), 0, r * std::sin(a)};
    } else {
      local = {(u - 0.5f) * area.x, 0, (w - 0.5f) * area.y};
    }
    vec3 p = origin + frame * local;
    // With no active terrain, plants stay in the object's own plane.
    if (!grounds.empty()) {
      bool onGround = false;
      for (const TerrainCollider* t : grounds) {
        if (terrainHeight(*t, p, p.y)) {
          onGround = true;
          break;
        }
      }
      if (!onGround) continue;
    }
    if (underWater(waters, p)) continue;

    VegetationInstance inst;
    inst.position = p;
    const quat turn = glm::angleAxis(randomYaw ? yaw * 2 * kPi : 0.0f, vec3(0, 1, 0));
    const float leanAngle = glm::radians(tilt) * lean, leanAround = leanDir * 2 * kPi;
    const quat bend = glm::angleAxis(leanAngle, vec3(std::cos(leanAround), 0, std::sin(leanAround)));
    // Read right to left: yaw about the plant's own axis, then the object's rotation, then the
    // lean about a horizontal world axis.
    inst.rotation = bend * frame * turn;
    inst.scale = scale.x + (scale.y - scale.x) * s;
    // With colourJitter 0.1, shade 0 gives 0.9, 0.5 gives 1 and values near 1 approach 1.1; the
    // three channels share k, so the hue holds until one is capped at 1.
    const float k = 1 + colourJitter * (shade * 2 - 1);
    inst.tint = {std::min(colour.r * k, 1.0f), std::min(colour.g * k, 1.0f), std::min(colour.b * k, 1.0f), colour.a};
    placed.push_back(inst);
  }

  // Chunk by chunk, rows of chunks along +Z; within a chunk, the order they were placed.
  auto cell = [](const VegetationInstance& v) {
    // floor, not a plain cast, keeps squares below zero apart: x = -4 gives -1 and x = 4 gives 0,
    // where truncation would make both 0.
    return std::pair<int, int>(int(std::floor(v.position.z / kChunkSize)), int(std::floor(v.position.x / kChunkSize)));
  };
  std::vector<int> order(placed.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cell(placed[std::size_t(a)]) < cell(placed[std::size_t(b)]); });
  instances_.reserve(placed.size());
  for (int i : order) {
    const VegetationInstance& v = placed[std::size_t(i)];
    // Works because equal cells are adjacent after the sort; the empty test comes first since
    // instances_.back() needs an element.
    if (chunks_.empty() || cell(instances_.back()) != cell(v)) {
      chunks_.push_back({int(instances_.size()), 0, v.position, v.position});
    }
    VegetationChunk& c = chunks_.back();
    ++c.count;
    // The box covers positions only, so a culling test has to allow for the size of the model.
    c.min = glm::min(c.min, v.position);
    c.max = glm::max(c.max, v.position);
    instances_.push_back(v);
  }
}

}  // namespace eng
