/*
 * Turns clips given as functions of time into the JSON tracks and text of a controller. clipsJson
 * samples every clip first, so that it knows every channel in use, then fills, thins and rounds
 * one track per clip and channel. The poses are sampled in full before thinning, and a clip marked
 * floor has its body raised using lowestPoint, which poses the rig's meshes to find how deep they
 * dip. controllerText is a separate step: it rounds a finished controller's fractions and lays it
 * out under its heading.
 */
#include "tools/animgen/Clip.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Transform.h"

namespace animgen {

namespace {

using Json = nlohmann::ordered_json;
using Key = std::pair<std::string, Channel>;

// How far a thinned track may stray from the sampled motion, and how finely it is written.
struct Precision {
  // Largest error allowed on any one axis, in the channel's own unit (degrees for rotation).
  float tolerance;
  // Kept finer than the tolerance: four places move a position by at most 0.00005, against the
  // 0.0008 thinning may already cost.
  int decimals;
};
Precision precision(Channel c) {
  switch (c) {
    case Channel::Position: return {0.0008f, 4};
    case Channel::Rotation: return {0.1f, 2};
    case Channel::Scale: return {0.002f, 3};
  }
  return {0, 3};
}

// A number as the files write it: whole numbers without a fraction, and no "-0".
Json rounded(double v, int decimals) {
  const double f = std::pow(10.0, decimals);
  const double r = std::round(v * f) / f;
  // Going through an integer is what drops the fraction and the sign of zero: -0.00003 at four
  // places rounds to -0.0 and is written 0. The 1e9 bound keeps the cast in range.
  if (r == std::floor(r) && std::abs(r) < 1e9) return Json(static_cast<long long>(r));
  return Json(r);
}

vec3 restValue(const Rig& rig, const Key& k) {
  switch (k.second) {
    case Channel::Position: return rig.restPosition(k.first);
    case Channel::Rotation: return rig.restRotation(k.first);
    case Channel::Scale: return vec3(1);
  }
  return vec3(0);
}

// Keeps the first and last key and, between them, only the keys a straight line from the
// last kept key cannot reach within the tolerance.
std::vector<std::size_t> thin(const std::vector<float>& times, const std::vector<vec3>& values, float tolerance) {
  // Index 0 is kept unseen, so the caller must pass at least one value; a single value gives just
  // {0}.
  std::vector<std::size_t> kept{0};
  const std::size_t n = values.size();
  std::size_t i = 0;
  while (i + 1 < n) {
    std::size_t j = i + 1;
    // Stretches the line one sample at a time, rechecking every sample it skips. With values 0, 1,
    // 2, 0 at times 0 to 3 and tolerance 0.1, the line from 0 reaches 2, but stretched to the last
    // sample it gives 0 at time 1 where 1 was sampled, so 0, 2 and 3 are kept.
    while (j + 1 < n) {
      const std::size_t next = j + 1;
      bool fits = true;
      for (std::size_t k = i + 1; k < next && fits; ++k) {
        const float f = (times[k] - times[i]) / (times[next] - times[i]);
        const vec3 line = values[i] + (values[next] - values[i]) * f;
        const vec3 d = glm::abs(line - values[k]);
        fits = std::max({d.x, d.y, d.z}) <= tolerance;
      }
      if (!fits) break;
      j = next;
    }
    // j is at least i + 1, since neighbours have nothing between them to miss; that is why the
    // loop always moves on.
    kept.push_back(j);
    i = j;
  }
  return kept;
}

Json vecJson(vec3 v, int decimals) { return Json::array({rounded(v.x, decimals), rounded(v.y, decimals), rounded(v.z, decimals)}); }

const char* propertyName(Channel c) {
  switch (c) {
    case Channel::Position: return "position";
    case Channel::Rotation: return "rotation";
    case Channel::Scale: return "scale";
  }
  return "";
}

// times[i] belongs to poses[i]; sample fills both to the same length, with at least three entries.
struct Sampled {
  std::vector<float> times;
  std::vector<Pose> poses;
};

Sampled sample(const Rig& rig, const ClipSpec& clip) {
  Sampled s;
  // Both ends are sampled, so a one-second clip at rate 24 has 24 steps and 25 poses.
  const int steps = std::max(2, int(std::ceil(clip.length * clip.rate)));
  for (int k = 0; k <= steps; ++k) {
    const float t = clip.length * float(k) / float(steps);
    Pose p;
    clip.pose(t, p);
    if (clip.floor) {
      const float low = lowestPoint(rig, p);
      auto it = p.values().find({"Body", Channel::Position});
      // A low of -0.03 raises the body by 0.03. Only a pose that sets the body's position is
      // lifted; one already clear of the ground is left alone, never pulled down.
      if (low < 0 && it != p.values().end()) p.position("Body", it->second - vec3(0, low, 0));
    }
    s.times.push_back(t);
    s.poses.push_back(std::move(p));
  }
  return s;
}

// Compact JSON with a space after each comma and colon.
void inline_(std::string& out, const Json& j) {
  if (j.is_object()) {
    out += '{';
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!first) out += ", ";
      first = false;
      out += Json(it.key()).dump() + ": ";
      inline_(out, it.value());
    }
    out += '}';
  } else if (j.is_array()) {
    out += '[';
    for (std::size_t i = 0; i < j.size(); ++i) {
      if (i) out += ", ";
      inline_(out, j[i]);
    }
    out += ']';
  } else {
    out += j.dump();
  }
}

// Objects and lists of them take a line each, except a track, a transition or a condition:
// each of those is one line.
bool holdsObjects(const Json& j) {
  if (j.is_object()) return !j.contains("keys") && !j.contains("to") && !j.contains("parameter");
  if (!j.is_array()) return false;
  return std::any_of(j.begin(), j.end(), [](const Json& e) { return e.is_object(); });
}

void print(std::string& out, const Json& j, int indent) {
  std::string flat;
  inline_(flat, j);
  // A track, transition or condition stays on one line even past 110 columns. The width counts the
  // indent and the value, not the key printed before it.
  if (!holdsObjects(j) || indent + flat.size() <= 110 || j.empty()) {
    out += flat;
    return;
  }
  // The opening bracket gets no indent here, because the caller has already written the padding
  // and any key.
  const std::string pad(std::size_t(indent + 2), ' ');
  if (j.is_object()) {
    out += "{\n";
    std::size_t i = 0;
    for (auto it = j.begin(); it != j.end(); ++it, ++i) {
      out += pad + Json(it.key()).dump() + ": ";
      print(out, it.value(), indent + 2);
      out += i + 1 < j.size() ? ",\n" : "\n";
    }
    out += std::string(std::size_t(indent), ' ') + "}";
  } else {
    out += "[\n";
    for (std::size_t i = 0; i < j.size(); ++i) {
      out += pad;
      print(out, j[i], indent + 2);
      out += i + 1 < j.size() ? ",\n" : "\n";
    }
    out += std::string(std::size_t(indent), ' ') + "]";
  }
}

// Numbers from single-precision arithmetic come back to four decimals.
Json tidy(const Json& j) {
  // A float 0.15 widened to double would print as 0.15000000596; this brings it back to 0.15.
  // Integers pass through untouched.
  if (j.is_number_float()) return rounded(j.get<double>(), 4);
  if (j.is_object()) {
    Json out = Json::object();
    for (auto it = j.begin(); it != j.end(); ++it) out[it.key()] = tidy(it.value());
    return out;
  }
  if (j.is_array()) {
    Json out = Json::array();
    for (const Json& e : j) out.push_back(tidy(e));
    return out;
  }
  return j;
}

}  // namespace

float lowestPoint(const Rig& rig, const Pose& pose) {
  const auto& parts = rig.model().parts;
  std::vector<glm::mat4> world(parts.size());
  float low = INFINITY;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const eng::ModelPart& part = parts[i];
    auto get = [&](Channel c) {
      auto it = pose.values().find({part.name, c});
      return it == pose.values().end() ? restValue(rig, {part.name, c}) : it->second;
    };
    const glm::mat4 local = glm::translate(glm::mat4(1), get(Channel::Position)) *
                            glm::mat4_cast(eng::Transform::fromEuler(get(Channel::Rotation))) * glm::scale(glm::mat4(1), get(Channel::Scale));
    // Reads the parent's finished matrix, so the model must list each parent before its children.
    world[i] = part.parentIndex < 0 ? local : world[std::size_t(part.parentIndex)] * local;
    // Skipped only after the matrix is stored, as children may hang from a part without a mesh. If
    // no part has one, the result stays infinite and sample lifts nothing.
    if (!part.mesh) continue;
    for (const vec3& v : part.mesh->positions) low = std::min(low, (world[i] * glm::vec4(v, 1)).y);
  }
  return low;
}

Json clipsJson(const Rig& rig, const std::vector<ClipSpec>& clips) {
  std::vector<Sampled> sampled;
  std::set<Key> used;
  for (const ClipSpec& c : clips) {
    sampled.push_back(sample(rig, c));
    for (const Pose& p : sampled.back().poses)
      for (const auto& [k, v] : p.values()) used.insert(k);
  }
  std::vector<Key> keys(used.begin(), used.end());
  for (const Key& k : keys) rig.path(k.first);  // an unknown part fails here, by name
  // The set is sorted by name; this puts tracks in the rig's order, then position, rotation, scale
  // within a part.
  std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
    return std::pair(rig.order(a.first), int(a.second)) < std::pair(rig.order(b.first), int(b.second));
  });

  Json out = Json::object();
  for (std::size_t c = 0; c < clips.size(); ++c) {
    const Sampled& s = sampled[c];
    Json tracks = Json::array();
    for (const Key& k : keys) {
      std::vector<vec3> values;
      for (const Pose& p : s.poses) {
        auto it = p.values().find(k);
        // If one clip opens the jaw and another never sets it, the second still gets a jaw track,
        // at the rest value.
        values.push_back(it == p.values().end() ? restValue(rig, k) : it->second);
      }
      // Done before thinning, so the kept end key is the very value the loop starts from.
      if (clips[c].loop) values.back() = values.front();  // a seamless wrap
      const Precision pr = precision(k.second);
      std::vector<std::size_t> kept = thin(s.times, values, pr.tolerance);
      // Two keys mean every sample lies near the line between them; if the ends also agree,
      // nothing moves. A rotation going from 10 to 10.05 degrees becomes one key at time 0.
      if (kept.size() == 2 && glm::all(glm::lessThanEqual(glm::abs(values[kept[0]] - values[kept[1]]), vec3(pr.tolerance))))
        kept.resize(1);  // a held value
      Json keyList = Json::array();
      for (std::size_t i : kept) keyList.push_back(Json::array({rounded(s.times[i], 4), vecJson(values[i], pr.decimals)}));
      tracks.push_back(Json{{"path", rig.path(k.first)}, {"property", propertyName(k.second)}, {"keys", keyList}});
    }
    Json clip{{"length", rounded(clips[c].length, 4)}};
    // Zero is left out, but a negative speed, as for walking backwards, is written.
    if (clips[c].groundSpeed != 0) clip["groundSpeed"] = rounded(clips[c].groundSpeed, 4);
    if (clips[c].turnSpeed != 0) clip["turnSpeed"] = rounded(clips[c].turnSpeed, 3);
    clip["tracks"] = tracks;
    // Down may be later than up when a stance runs over the loop's end: with a duty of 0.6 and a
    // half-cycle shift, the foot is down at 0.5 and up at 0.1.
    if (!clips[c].feet.empty()) {
      Json feet = Json::array();
      for (const ClipSpec::Foot& f : clips[c].feet)
        feet.push_back(Json{{"path", rig.path(f.part)}, {"stance", Json::array({rounded(f.down, 4), rounded(f.up, 4)})}});
      clip["feet"] = feet;
    }
    // Clip names must be unique, since a repeated name replaces the earlier clip.
    out[clips[c].name] = clip;
  }
  return out;
}

std::string controllerText(const std::string& heading, const Json& controller) {
  std::string out;
  std::size_t at = 0;
  // Each heading line gets its own comment mark; a final newline adds no empty line, and an empty
  // heading writes nothing.
  while (at < heading.size()) {
    std::size_t end = heading.find('\n', at);
    if (end == std::string::npos) end = heading.size();
    out += "// " + heading.substr(at, end - at) + "\n";
    at = end + 1;
  }
  print(out, tidy(controller), 0);
  out += "\n";
  return out;
}

}  // namespace animgen
