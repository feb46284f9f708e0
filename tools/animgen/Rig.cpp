/*
 * Turns a model file into lookup tables for the clip builders. load() must succeed first: it fills
 * the name index, the paths, the rest matrices and the legs, and the other methods only read them.
 * The tables share the order of the model's parts, so one index serves them all.
 */
#include "tools/animgen/Rig.h"

#include <filesystem>
#include <stdexcept>

namespace animgen {

bool Rig::load(const std::string& folder, const std::string& model, std::string& error) {
  if (!eng::loadModelFile(std::filesystem::path(folder) / (model + ".json"), model, model_, error)) return false;
  index_.clear();
  paths_.clear();
  legs_.clear();
  rest_ = model_.restPose();
  for (std::size_t i = 0; i < model_.parts.size(); ++i) {
    const eng::ModelPart& p = model_.parts[i];
    index_[p.name] = int(i);
    // Relies on a parent standing before its children in the file, so that its path is already
    // built.
    paths_.push_back(p.parentIndex < 0 ? p.name : paths_[std::size_t(p.parentIndex)] + "/" + p.name);
  }
  for (const char* name : {"LegFL", "LegFR", "LegBL", "LegBR"}) {
    if (!has(name)) continue;
    Leg l;
    l.name = name;
    l.front = name[3] == 'F';  // "Leg" + F/B + L/R
    l.left = name[4] == 'L';
    l.hip = restPosition(name);
    l.hipRoot = rootPosition(name);
    l.length = l.hipRoot.y;
    vec3 lo, hi;
    bounds(name, lo, hi);
    l.half = (hi - lo) * 0.5f;
    // A rig without foot joints stands on the point straight under the hip.
    const std::string foot = std::string("Foot") + (name + 3);
    // `name + 3` skips "Leg", so "LegFL" looks for "FootFL".
    l.foot = has(foot) ? restPosition(foot) : vec3(0, -l.length, 0);
    legs_.push_back(l);
  }
  return true;
}

// Throws for an unknown name, while order() answers -1; path() and rootPosition() call this first
// so that -1 never becomes an index.
const eng::ModelPart& Rig::part(std::string_view name) const {
  auto it = index_.find(std::string(name));
  if (it == index_.end()) throw std::runtime_error(model_.name + " has no part \"" + std::string(name) + "\"");
  return model_.parts[std::size_t(it->second)];
}

int Rig::order(std::string_view name) const {
  auto it = index_.find(std::string(name));
  return it == index_.end() ? -1 : it->second;
}

const std::string& Rig::path(std::string_view name) const {
  part(name);  // throws for an unknown part
  return paths_[std::size_t(order(name))];
}

vec3 Rig::rootPosition(std::string_view name) const {
  part(name);  // throws for an unknown part
  // The fourth column of the rest matrix is its translation.
  return vec3(rest_[std::size_t(order(name))][3]);
}

void Rig::bounds(std::string_view name, vec3& min, vec3& max) const {
  const eng::ModelPart& p = part(name);
  min = max = vec3(0);
  if (p.mesh) min = p.mesh->boundsMin, max = p.mesh->boundsMax;
}

// Returns 0 for a rig without legs, so lengths given as shares of it vanish.
float Rig::hipHeight() const {
  if (legs_.empty()) return 0;
  float sum = 0;
  for (const Leg& l : legs_) sum += l.length;
  return sum / float(legs_.size());
}

// Stops at the first gap: with Tail1, Tail2 and Tail4 it returns two names.
std::vector<std::string> Rig::chain(const std::string& stem) const {
  std::vector<std::string> out;
  for (int i = 1; has(stem + std::to_string(i)); ++i) out.push_back(stem + std::to_string(i));
  return out;
}

}  // namespace animgen
