// Reading model files: one layer per file ("base" files first), merged by part name, then
// checked as a whole, mirrored, ordered parents-first, scaled and built into meshes.
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Transform.h"
#include "engine/model/FarMesh.h"
#include "engine/model/ModelData.h"
#include "engine/model/ModelFields.h"

namespace eng {

namespace {

namespace fs = std::filesystem;
using namespace modelfile;

// One part entry as merged from every layer: each key knows the file it came from.
struct RawPart {
  std::string name;
  json j = json::object();
  // Kept per key, so a bad value is reported in the file that wrote it, even when a later file
  // changed other keys of the part.
  std::map<std::string, Source, std::less<>> keys;
  // The last place that wrote this part; messages about a missing key point here.
  Source entry;
};

// Filled by readLayer from the deepest base upwards, so each file overrides what the files below
// it set.
struct LayerStack {
  Source top;  // the file asked for, not its bases
  float scale = 1;
  Palette palette;
  // In order of first appearance: a part changed by a later file keeps its position in the list.
  std::vector<RawPart> parts;
};

// ---- layers -------------------------------------------------------------------------------

void readLayer(const fs::path& file, const fs::path& folder, std::vector<std::string>& chain, LayerStack& out) {
  json root;
  std::string error;
  auto text = std::make_shared<std::string>();
  if (!readJsonFile(file, root, error, text.get())) throw ModelError(error);
  Source top{std::make_shared<const std::string>(file.string()), text, ""};
  // The chain starts with the name asked for and grows by one for each base, so its size is 1 only
  // in the outermost call.
  if (chain.size() == 1) out.top = top;
  if (!root.is_object()) fail(top, "a model file is an object with \"parts\"");
  for (auto it = root.begin(); it != root.end(); ++it) {
    static const std::set<std::string, std::less<>> known = {"base", "scale", "palette", "parts"};
    if (!known.count(it.key()))
      fail(top.at(it.key()), "/" + it.key() + ": unknown key of a model (known: base, scale, palette, parts)");
  }

  if (root.contains("base")) {
    const json& b = root["base"];
    if (!b.is_string() || !isSafeAssetName(b.get<std::string>())) fail(top.at("base"), "/base: expected a model name, got " + show(b));
    std::string baseName = b.get<std::string>();
    // The chain holds only the files being read at this moment, so a base that leads back to one
    // of them is a loop.
    if (std::find(chain.begin(), chain.end(), baseName) != chain.end()) {
      std::string loop;
      for (const auto& c : chain) loop += "\"" + c + "\" > ";
      fail(top.at("base"), "/base: models base each other in a loop: " + loop + "\"" + baseName + "\"");
    }
    // The file asked for counts as well: with a limit of 8, seven bases can lie under it.
    if (int(chain.size()) >= kMaxBaseDepth) fail(top.at("base"), "/base: models are based at most 8 deep");
    fs::path baseFile = folder / (baseName + ".json");
    if (!fs::exists(baseFile)) fail(top.at("base"), "/base: no model \"" + baseName + "\" (" + baseFile.string() + ")");
    chain.push_back(baseName);
    // The base is read before this file's own scale, palette and parts, so that these are applied
    // on top of it.
    readLayer(baseFile, folder, chain, out);
    chain.pop_back();
  }

  if (root.contains("scale")) {
    const json& s = root["scale"];
    float v = 0;
    try {
      v = number(s, "a scale above 0");
    } catch (const BadValue& e) {
      fail(top.at("scale"), std::string("/scale: ") + e.what());
    }
    if (!(v > 0) || v > 100) fail(top.at("scale"), "/scale: expected a scale above 0 and at most 100, got " + s.dump());
    // Scales multiply through the layers: a base with 0.5 under a file with 2 gives 1. The limit
    // of 100 is checked for each file, not for the product.
    out.scale *= v;
  }

  if (root.contains("palette")) {
    const json& p = root["palette"];
    if (!p.is_object()) fail(top.at("palette"), "/palette: expected an object of named colours, got " + show(p));
    for (auto it = p.begin(); it != p.end(); ++it) {
      if (it.key().empty() || it.key().starts_with('#'))
        fail(top.at("palette").at(it.key()), "/palette: a colour name is not empty and does not start with '#'");
      try {
        // Names are looked up only after every layer is merged, so a file that redefines a colour
        // also recolours the parts of its base that use it.
        out.palette[it.key()] = readColourLiteral(it.value());
      } catch (const BadValue& e) {
        fail(top.at("palette").at(it.key()), "/palette/" + it.key() + ": " + e.what());
      }
    }
  }

  const json* parts = root.contains("parts") ? &root["parts"] : nullptr;
  // A file may leave out "parts" when its base has already supplied some.
  if (!parts && out.parts.empty()) fail(top, "a model needs \"parts\": a list of parts");
  if (!parts) return;
  if (!parts->is_array() || (parts->empty() && out.parts.empty()))
    fail(top.at("parts"), "/parts: expected a list of parts, got " + show(*parts));
  // Kept per file: a name repeated within one file is a mistake, while the same name in a later
  // file changes the part.
  std::set<std::string> seen;
  for (std::size_t i = 0; i < parts->size(); ++i) {
    const json& pj = (*parts)[i];
    Source src = top.at("parts").at(i);
    if (!pj.is_object()) fail(src, "/parts/" + std::to_string(i) + ": a part is an object with a \"name\"");
    if (!pj.contains("name")) fail(src, "/parts/" + std::to_string(i) + ": a part needs a \"name\"");
    std::string name;
    try {
      name = readName(pj["name"]);
    } catch (const BadValue& e) {
      fail(src.at("name"), "/parts/" + std::to_string(i) + "/name: " + e.what());
    }
    if (!seen.insert(name).second) fail(src.at("name"), "part \"" + name + "\": a second part by this name");
    // A part a base file has already is changed key by key; a new name adds a part.
    auto existing = std::find_if(out.parts.begin(), out.parts.end(), [&](const RawPart& r) { return r.name == name; });
    RawPart* raw = nullptr;
    if (existing != out.parts.end()) {
      raw = &*existing;
    } else {
      out.parts.push_back(RawPart{name, json::object(), {}, src});
      // Adding a part can move the others in memory, so this pointer is found afresh for each
      // entry and not kept.
      raw = &out.parts.back();
    }
    raw->entry = src;
    for (auto it = pj.begin(); it != pj.end(); ++it) {
      // Values are replaced whole, not merged: a new "details" list drops every detail the base
      // gave.
      raw->j[it.key()] = it.value();
      raw->keys[it.key()] = src.at(it.key());
    }
  }
}

// ---- the merged model ---------------------------------------------------------------------

struct Parsed {
  ModelPart part;
  // Points into LayerStack::parts, which must not change while the parsed parts are in use.
  const RawPart* raw;  // for messages; a mirror copy points at its original
  std::string mirror;  // name of the copy to make, if any
};

// Refers to the raw part without copying it, so the raw part must outlive the entry. A key the
// part does not have gets the place of the part itself.
Entry partEntry(const RawPart& r) {
  return Entry{r.j,
               [&r](std::string_view key) {
                 if (key.empty()) return r.entry;
                 auto it = r.keys.find(key);
                 return it == r.keys.end() ? r.entry : it->second;
               },
               "part \"" + r.name + "\""};
}

// Reads one merged part, with lengths still unscaled and the parent still a name; finish resolves
// both once all parts are known.
Parsed readPart(const RawPart& r, const Palette& palette) {
  Entry e = partEntry(r);
  e.allowOnly({"name", "shape", "size", "colour", "segments", "axis", "taper", "parent", "position", "rotation",
               "pivot", "tilt", "mirror", "details"},
              "a part");
  Parsed p{ModelPart{}, &r, {}};
  ModelPart& m = p.part;
  m.name = r.name;
  readShape(e, m.shape, false, palette);
  e.read("parent", m.parent, [](const json& j) {
    // Both spellings become an empty parent, so a file can also detach a part that its base hung
    // from another.
    if (j.is_string() && (j.get<std::string>() == "Root" || j.get<std::string>().empty())) return std::string();
    if (!j.is_string()) throw BadValue("expected the name of a part or \"Root\", got " + show(j));
    return j.get<std::string>();
  });
  e.read("position", m.position, readPlace);
  e.read("rotation", m.rotation, readAngles);
  e.read("pivot", m.pivot, readPlace);
  e.read("tilt", m.tilt, readAngles);
  e.read("mirror", p.mirror, readName);
  if (const json* d = e.get("details")) {
    if (!d->is_array()) e.fail("details", "expected a list of shapes, got " + show(*d));
    if (d->size() > std::size_t(kMaxPartDetails)) e.fail("details", "a part has at most 64 details");
    const Source base = e.source("details");
    for (std::size_t i = 0; i < d->size(); ++i) {
      const json& dj = (*d)[i];
      // Made before the type check below, so that even an entry that is not an object is reported
      // with its place and label.
      Entry de{dj, [base, i](std::string_view key) { return key.empty() ? base.at(i) : base.at(i).at(key); },
               e.label + " > details[" + std::to_string(i) + "]"};
      if (!dj.is_object()) de.failHere("a detail is an object with a \"shape\"");
      de.allowOnly({"shape", "size", "colour", "segments", "axis", "taper", "position", "rotation"}, "a detail");
      ModelDetail detail;
      readShape(de, detail.shape, true, palette);
      de.read("position", detail.position, readPlace);
      de.read("rotation", detail.rotation, readAngles);
      m.details.push_back(detail);
    }
  }
  return p;
}

// The mirror image across x = 0. Round shapes are symmetric about their own x, so mirroring
// the placement is enough and the faces keep their winding.
Axis mirrored(Axis a) { return a == Axis::X ? Axis::NegX : a == Axis::NegX ? Axis::X : a; }
vec3 mirroredPlace(vec3 v) { return vec3(-v.x, v.y, v.z); }
// A reflection across x = 0 keeps turns about x and reverses those about y and z: (10, 20, 30)
// becomes (10, -20, -30).
vec3 mirroredAngles(vec3 e) { return vec3(e.x, -e.y, -e.z); }

// Copies everything and then flips what has a side. It runs before any mesh is built, so the copy
// gets a mesh of its own later. The parent's name is left as it was for finish to change.
ModelPart mirrorOf(const ModelPart& src, const std::string& name) {
  ModelPart m = src;
  m.name = name;
  m.mirrorOf = src.name;
  m.position = mirroredPlace(src.position);
  m.pivot = mirroredPlace(src.pivot);
  m.rotation = mirroredAngles(src.rotation);
  m.tilt = mirroredAngles(src.tilt);
  m.shape.axis = mirrored(src.shape.axis);
  for (ModelDetail& d : m.details) {
    d.position = mirroredPlace(d.position);
    d.rotation = mirroredAngles(d.rotation);
    d.shape.axis = mirrored(d.shape.axis);
  }
  return m;
}

glm::mat4 rotationMatrix(vec3 degrees) { return glm::mat4_cast(Transform::fromEuler(degrees)); }

std::shared_ptr<const Mesh> buildPartMesh(const ModelPart& p) {
  // A bare joint with details still gets a mesh, made of those details.
  if (p.shape.shape == Shape::None && p.details.empty()) return nullptr;
  auto mesh = std::make_shared<Mesh>();
  MeshBuilder b(*mesh);
  // Geometry is made around the part's centre, then moved so the pivot is the origin.
  const glm::mat4 frame = rotationMatrix(p.tilt) * glm::translate(glm::mat4(1), -p.pivot);
  appendShape(b, p.shape, frame);
  for (const ModelDetail& d : p.details) {
    // The detail turns about its own centre, moves to its place from the part's centre, then
    // follows the part's pivot and tilt.
    appendShape(b, d.shape, frame * glm::translate(glm::mat4(1), d.position) * rotationMatrix(d.rotation));
  }
  b.finish();
  // Only worth a second mesh when it saves a good share of the triangles.
  Mesh far = buildFarMesh(p, frame);
  // Kept at three quarters of the triangles or fewer: for a full mesh of 100, a far mesh of 75 is
  // kept and one of 76 is dropped.
  if (!far.empty() && far.triangleCount() * 4 <= mesh->triangleCount() * 3) {
    far.boundsMin = mesh->boundsMin;  // culled as the full part, so both levels agree
    far.boundsMax = mesh->boundsMax;
    mesh->lowDetail = std::make_shared<const Mesh>(std::move(far));
  }
  return mesh;
}

// Goes from merged entries to finished parts: read, mirror, link parents, refuse loops, sort,
// count triangles, then scale and build. The checks here all come before the first mesh is built,
// so a file they refuse costs no mesh work.
void finish(const LayerStack& layers, ModelData& out) {
  const Source& top = layers.top;
  std::vector<Parsed> parsed;
  for (const RawPart& r : layers.parts) parsed.push_back(readPart(r, layers.palette));

  // Mirror copies go right after their originals; a mirrored child hangs from the mirrored parent.
  std::map<std::string, std::string> mirrorName;
  // Gathered in a pass of its own, so a child listed before its parent still finds the parent's
  // mirror name.
  for (const Parsed& p : parsed) {
    if (!p.mirror.empty()) mirrorName[p.part.name] = p.mirror;
  }
  std::vector<Parsed> all;
  for (const Parsed& p : parsed) {
    all.push_back(p);
    if (p.mirror.empty()) continue;
    Parsed copy{mirrorOf(p.part, p.mirror), p.raw, {}};
    auto it = mirrorName.find(p.part.parent);
    // If "LegL" mirrors to "LegR" and its child "FootL" to "FootR", then "FootR" hangs from
    // "LegR". When the parent has no mirror, both children keep the same parent.
    if (it != mirrorName.end()) copy.part.parent = it->second;
    all.push_back(std::move(copy));
  }
  if (all.size() > std::size_t(kMaxModelParts))
    fail(top.at("parts"), std::to_string(all.size()) + " parts: a model has at most 128");

  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // The merged parts have distinct names already, so a clash involves a mirror copy. Whichever
    // of the two comes later in the list decides the message.
    if (!index.emplace(all[i].part.name, i).second) {
      const Parsed& p = all[i];
      Entry e = partEntry(*p.raw);
      if (!p.part.mirrorOf.empty()) e.fail("mirror", "\"" + p.part.name + "\" is already the name of a part");
      e.failHere("\"" + p.part.name + "\" is already the name of a mirror copy");
    }
  }
  std::vector<int> parentOf(all.size(), -1);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const ModelPart& m = all[i].part;
    if (m.parent.empty()) continue;
    Entry e = partEntry(*all[i].raw);
    const std::string label = m.mirrorOf.empty() ? "" : " (mirror copy \"" + m.name + "\")";
    if (m.parent == m.name) e.fail("parent", "a part cannot be its own parent" + label);
    // Mirror copies are in the index too, so a part may name one as its parent.
    auto it = index.find(m.parent);
    if (it == index.end()) e.fail("parent", "no part \"" + m.parent + "\" in this model" + label);
    parentOf[i] = int(it->second);
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::vector<std::size_t> path{i};
    for (int p = parentOf[i]; p >= 0; p = parentOf[std::size_t(p)]) {
      if (std::size_t(p) == i) {
        std::string loop;
        for (std::size_t k : path) loop += "\"" + all[k].part.name + "\" > ";
        partEntry(*all[i].raw).fail("parent", "parents form a loop: " + loop + "\"" + all[i].part.name + "\"");
      }
      // With A under B, and B and C under each other, the walk from A never returns to A. It stops
      // once the path is longer than the number of parts, and the walk from B reports the loop.
      if (path.size() > all.size()) break;  // a loop higher up: reported from a part on it
      path.push_back(std::size_t(p));
    }
  }

  // Parents first; otherwise the order of the file, which becomes the order of the children.
  std::vector<int> order;
  std::vector<bool> placed(all.size(), false);
  // The recursion ends because loops were refused above. A file that lists Foot, Leg, Body, each
  // under the next, comes out as Body, Leg, Foot.
  std::function<void(std::size_t)> place = [&](std::size_t i) {
    if (placed[i]) return;
    if (parentOf[i] >= 0) place(std::size_t(parentOf[i]));
    placed[i] = true;
    order.push_back(int(i));
  };
  for (std::size_t i = 0; i < all.size(); ++i) place(i);

  // Counted from the shape settings, with mirror copies included, so an oversized model is refused
  // before its meshes take up memory.
  int estimate = 0;
  for (const Parsed& p : all) {
    estimate += shapeTriangleCount(p.part.shape);
    for (const ModelDetail& d : p.part.details) estimate += shapeTriangleCount(d.shape);
  }
  if (estimate > kMaxModelTriangles)
    fail(top.at("parts"), "about " + std::to_string(estimate) + " triangles: a model has at most 10000");

  const float k = layers.scale;
  out.scale = k;
  out.parts.clear();
  std::vector<int> newIndex(all.size(), -1);
  for (int i : order) {
    ModelPart m = all[std::size_t(i)].part;
    // Only lengths are scaled; angles and taper do not depend on size.
    m.position *= k;
    m.pivot *= k;
    m.shape.size *= k;
    for (ModelDetail& d : m.details) {
      d.position *= k;
      d.shape.size *= k;
    }
    // Translates the parent's place in the unsorted list into its place in out.parts. The sort put
    // the parent earlier, so its new index is already filled in.
    m.parentIndex = parentOf[std::size_t(i)] < 0 ? -1 : newIndex[std::size_t(parentOf[std::size_t(i)])];
    // Has to follow the scaling, because the vertices are made from the scaled sizes, places and
    // pivot.
    m.mesh = buildPartMesh(m);
    newIndex[std::size_t(i)] = int(out.parts.size());
    out.parts.push_back(std::move(m));
  }
}

}  // namespace

bool loadModelFile(const std::filesystem::path& file, std::string name, ModelData& out, std::string& error) {
  try {
    LayerStack layers;
    // Starts with the model's own name, so a base that leads back to this model is found as a
    // loop. It has to match the name other files use for it in "base".
    std::vector<std::string> chain{name};
    readLayer(file, file.parent_path(), chain, layers);
    ModelData data;
    data.name = std::move(name);
    data.file = file.string();
    finish(layers, data);
    // Assigned only after everything has succeeded, so a file refused with a ModelError leaves the
    // caller's model as it was.
    out = std::move(data);
    return true;
  } catch (const ModelError& e) {
    error = e.what();
    return false;
  }
}

}  // namespace eng
