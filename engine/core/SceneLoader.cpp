/*
 * Turns JSON scene and prefab files into detached trees of game objects. Loading takes two passes:
 * the first builds objects and components and queues each component's JSON, the second reads the
 * queued fields once every object of the file exists, so a reference may point to an object
 * further down. An object naming a prefab starts as a copy of a tree from the prefab library,
 * which loads that prefab's file through the same builder and so may recurse. A build error is
 * thrown from any depth, caught by the function that loads the file, and returned as false with a
 * message.
 */
#include "engine/core/SceneLoader.h"

#include <algorithm>

#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/core/Clone.h"
#include "engine/core/JsonText.h"

namespace eng {

// Checks a relative name part by part between slashes. "ui/button" passes; "a//b", "../a" and "a/"
// fail. The loop runs while start <= size so that a trailing slash still yields a last, empty
// part: for "a/" start becomes 2, equal to the size, and that part is refused.
bool isSafeAssetName(std::string_view name) {
  if (name.empty() || name.size() > 200 || name.front() == '/') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    std::string_view part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      // Without the cast, where char is signed, the bytes of non-ASCII UTF-8 letters would be
      // negative, compare below 0x20 and be refused as control characters.
      if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

namespace {
// Carries the finished message from fail() up through the recursive build to the catch in the
// loading function.
struct BuildError {
  std::string message;
};

// FieldError places ("[2].count") as pointer segments ("/2/count").
std::string whereToPointer(std::string_view where) {
  std::string p;
  std::size_t i = 0;
  while (i < where.size()) {
    if (where[i] == '[') {
      std::size_t close = where.find(']', i);
      appendPointer(p, where.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (where[i] == '.') {
      std::size_t next = where.find_first_of(".[", i + 1);
      appendPointer(p, where.substr(i + 1, next == std::string_view::npos ? std::string_view::npos : next - i - 1));
      i = next == std::string_view::npos ? where.size() : next;
    } else {
      // Text outside brackets and before the first dot adds no segment; stepping over it keeps the
      // loop moving.
      ++i;
    }
  }
  return p;
}
}  // namespace

// Serves one file: call build() for each root, then applyFields() once over all of them. It keeps
// references to the path, text, layers and library, and pointers into the parsed JSON, so these
// must outlive it.
class SceneBuilder {
 public:
  SceneBuilder(const std::filesystem::path& file, const std::string& text, const Layers& layers, PrefabLibrary& prefabs)
      : file_(file), text_(text), layers_(layers), prefabs_(prefabs) {}

  std::unique_ptr<GameObject> build(const Json& j, const std::string& pointer, const std::string& parentPath);
  void applyFields(const std::vector<std::unique_ptr<GameObject>>& roots);

  [[noreturn]] void fail(const std::string& pointer, const std::string& objectPath, const std::string& where,
                         const std::string& what) {
    int line = jsonLineOf(text_, pointer);
    std::string m = file_.string() + ":" + std::to_string(line > 0 ? line : 1) + ": ";
    // Objects are named by path; before a name is known, by their place in the file.
    if (!objectPath.empty()) {
      m += "object \"" + objectPath + "\"" + (where.empty() ? "" : " > " + where) + ": ";
    } else if (!pointer.empty()) {
      m += pointer + ": ";
    }
    throw BuildError{m + what};
  }

 private:
  // A component whose fields wait for the second pass. Both pointers are borrowed: the component
  // belongs to its object, the data to the parsed document, so neither may be freed or moved
  // before applyFields().
  struct Pending {
    Component* component;
    const Json* data;
    std::string pointer;
    std::string objectPath;
  };
  void readObjectKeys(GameObject& go, const Json& j, const std::string& pointer, const std::string& path);
  void readComponents(GameObject& go, const Json& list, const std::string& pointer, const std::string& path, bool isInstance);

  const std::filesystem::path& file_;
  const std::string& text_;
  const Layers& layers_;
  PrefabLibrary& prefabs_;
  std::vector<Pending> pending_;
};

namespace {
const char* const kObjectKeys[] = {"name", "prefab", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"};
}

// Builds one object and, by recursion, its children. The returned tree has no parent yet; the
// caller links it. Its component fields are still unread at this point.
std::unique_ptr<GameObject> SceneBuilder::build(const Json& j, const std::string& pointer, const std::string& parentPath) {
  if (!j.is_object()) fail(pointer, parentPath, "", std::string("expected an object, got ") + j.type_name());
  // Keys are checked before anything is built, so a misspelt key stops the load instead of being
  // ignored.
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), it.key()) == std::end(kObjectKeys)) {
      std::string p = pointer;
      appendPointer(p, it.key());
      fail(p, parentPath, "", "unknown key \"" + it.key() + "\" of an object");
    }
  }
  std::unique_ptr<GameObject> go;
  std::string ptr;
  if (j.contains("prefab")) {
    ptr = pointer + "/prefab";
    const Json& p = j["prefab"];
    if (!p.is_string()) fail(ptr, parentPath, "prefab", "expected a prefab name");
    std::string error;
    auto prefab = prefabs_.get(p.get<std::string>(), error);
    if (!prefab) fail(ptr, parentPath, "prefab", "dangling reference: " + error);
    // The library shares one tree among its users, so each instance gets its own copy to change.
    go = cloneTree(*prefab->root);
  } else {
    go = std::make_unique<GameObject>();
  }
  if (j.contains("name")) {
    ptr = pointer + "/name";
    if (!j["name"].is_string()) fail(ptr, parentPath, "name", "expected a string");
    go->setName(j["name"].get<std::string>());
  } else if (!j.contains("prefab")) {
    // An instance may leave the name out and keep the one copied from the prefab.
    fail(pointer, parentPath, "", "an object needs a \"name\"");
  }
  // Paths are split at '/', so a name holding one could not be found by path.
  if (go->name().empty() || go->name().find('/') != std::string::npos) {
    fail(pointer + "/name", parentPath, "name", "a name is not empty and has no '/'");
  }
  const std::string path = parentPath.empty() ? go->name() : parentPath + "/" + go->name();
  readObjectKeys(*go, j, pointer, path);
  if (j.contains("components")) readComponents(*go, j["components"], pointer + "/components", path, j.contains("prefab"));
  if (j.contains("children")) {
    // On an instance these children come after those copied from the prefab; none are matched by
    // name or replaced.
    const Json& kids = j["children"];
    if (!kids.is_array()) fail(pointer + "/children", path, "children", "expected an array of objects");
    for (std::size_t i = 0; i < kids.size(); ++i) {
      std::string cp = pointer + "/children";
      appendPointer(cp, i);
      auto child = build(kids[i], cp, path);
      child->parent_ = go.get();
      // The child was built without a parent, and its state was worked out as if the parent were
      // active. Now that it is linked, the state is computed again from the real parent.
      child->refreshActive(go->activeInHierarchy_);
      go->children_.push_back(std::move(child));
    }
  }
  return go;
}

void SceneBuilder::readObjectKeys(GameObject& go, const Json& j, const std::string& pointer, const std::string& path) {
  ReadContext none;
  // Picks the reader from the type of the variable passed in, and turns a FieldError into a build
  // error that points at the exact element. The context is empty because these keys hold plain
  // values, not object references.
  auto read = [&](const char* key, auto& value) {
    try {
      TypeOf<std::decay_t<decltype(value)>>::get()->read(&value, j[key], none);
    } catch (const FieldError& e) {
      fail(pointer + "/" + key + whereToPointer(e.where), path, key, e.what());
    }
  };
  if (j.contains("tag")) {
    std::string tag;
    read("tag", tag);
    go.setTag(tag);
  }
  if (j.contains("layer")) {
    const Json& l = j["layer"];
    // A string is looked up by name, an integer is used as the index, and anything else becomes -1
    // and fails below. Clamping comes before the narrowing to int: 4294967298 would otherwise turn
    // into 2, but here it becomes kCount and is refused.
    int layer = l.is_string() ? layers_.layer(l.get<std::string>()) : l.is_number_integer() ? int(std::clamp<int64_t>(jsonInteger(l).value_or(-1), -1, Layers::kCount)) : -1;
    if (layer < 0 || layer >= Layers::kCount) fail(pointer + "/layer", path, "layer", "unknown layer " + l.dump());
    go.setLayer(layer);
  }
  if (j.contains("active")) {
    bool on = true;
    read("active", on);
    go.activeSelf_ = on;
    go.refreshActive(go.parent_ ? go.parent_->activeInHierarchy_ : true);
  }
  if (j.contains("position")) {
    vec3 p{};
    read("position", p);
    go.transform().setLocalPosition(p);
  }
  if (j.contains("rotation")) {
    quat q{1, 0, 0, 0};
    read("rotation", q);
    go.transform().setLocalRotation(q);
  }
  if (j.contains("scale")) {
    vec3 s{1, 1, 1};
    // A single number scales all three axes alike: 2 gives (2, 2, 2).
    if (j["scale"].is_number()) {
      s = vec3(j["scale"].get<float>());
    } else {
      read("scale", s);
    }
    go.transform().setLocalScale(s);
  }
}

// Finds or adds the component for each entry and sets its enabled flag at once; the other keys are
// left to applyFields().
void SceneBuilder::readComponents(GameObject& go, const Json& list, const std::string& pointer, const std::string& path,
                                  bool isInstance) {
  if (!list.is_array()) fail(pointer, path, "components", "expected an array of components");
  // Components already claimed by an entry of this list. If a prefab has two components of one
  // kind and the instance lists three, the first two entries set those in order and the third adds
  // a new one, which later entries cannot claim either.
  std::vector<Component*> overridden;
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::string cp = pointer;
    appendPointer(cp, i);
    const Json& c = list[i];
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
      fail(cp, path, "components", "a component is an object with a \"type\"");
    }
    const std::string type = c["type"].get<std::string>();
    const ComponentKind* kind = Registry::instance().kind(type);
    if (!kind) fail(cp + "/type", path, type, "unknown component kind \"" + type + "\"");
    if (!kind->create) fail(cp + "/type", path, type, "component kind \"" + type + "\" is abstract");
    Component* target = nullptr;
    if (isInstance) {
      // On a prefab instance, an entry of a kind the prefab has sets that component's fields.
      for (const auto& existing : go.components()) {
        // The kind must be the very same one; a component of a derived kind does not match.
        if (existing->kind() == kind && std::find(overridden.begin(), overridden.end(), existing.get()) == overridden.end()) {
          target = existing.get();
          break;
        }
      }
    }
    if (!target) target = go.addComponent(kind);
    overridden.push_back(target);
    if (c.contains("enabled")) {
      if (!c["enabled"].is_boolean()) fail(cp + "/enabled", path, type + ".enabled", "expected true or false");
      target->setEnabled(c["enabled"].get<bool>());
    }
    pending_.push_back(Pending{target, &c, cp, path});
  }
}

// Runs after every root is built. Only fields present in the JSON are written, so the others keep
// their defaults or, on an instance, the prefab's values. References are resolved among the given
// roots alone.
void SceneBuilder::applyFields(const std::vector<std::unique_ptr<GameObject>>& roots) {
  ReadContext ctx;
  // Root names are looked up once each: files hold thousands of references to hundreds of roots.
  std::unordered_map<std::string_view, GameObject*> rootByName;
  for (const auto& r : roots) rootByName.emplace(r->name(), r.get());  // the first of a name wins
  ctx.findObject = [&](std::string_view p) -> GameObject* {
    std::size_t slash = p.find('/');
    // For "Door/Handle" this looks up "Door", and "Handle" is then searched below it. Without a
    // slash the whole text is the root's name. An unknown root gives null.
    auto it = rootByName.find(p.substr(0, slash));
    if (it == rootByName.end()) return nullptr;
    if (slash == std::string_view::npos) return it->second;
    // A later root of the same name may hold the path when the first does not.
    if (GameObject* g = it->second->findChild(p.substr(slash + 1))) return g;
    return findByPath(roots, p);
  };
  for (const Pending& p : pending_) {
    const ComponentKind* kind = p.component->kind();
    for (auto it = p.data->begin(); it != p.data->end(); ++it) {
      const std::string& key = it.key();
      // These two were already handled in readComponents() and are not looked up as fields.
      if (key == "type" || key == "enabled") continue;
      std::string fp = p.pointer;
      appendPointer(fp, key);
      const FieldInfo* f = kind->field(key);
      if (!f) fail(fp, p.objectPath, kind->name + "." + key, "unknown field of " + kind->name);
      try {
        f->type->read(f->address(static_cast<void*>(p.component)), it.value(), ctx);
      } catch (const FieldError& e) {
        fail(fp + whereToPointer(e.where), p.objectPath, kind->name + "." + key + e.where, e.what());
      }
    }
  }
}

namespace {
bool readText(const std::filesystem::path& file, Json& j, std::string& text, std::string& error) {
  return readJsonFile(file, j, error, &text);
}
}  // namespace

// Fills out with the scene's roots and optional settings, without putting anything into a live
// world. When building fails, the roots are dropped, so no half-built tree reaches the caller.
bool loadSceneFile(const std::filesystem::path& file, const Layers& layers, PrefabLibrary& prefabs, SceneData& out,
                   std::string& error) {
  Json j;
  std::string text;
  if (!readText(file, j, text, error)) return false;
  SceneBuilder b(file, text, layers, prefabs);
  try {
    if (!j.is_object()) b.fail("", "", "", "a scene file is an object with \"objects\"");
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() != "objects" && it.key() != "settings") b.fail("/" + it.key(), "", "", "unknown key \"" + it.key() + "\" of a scene");
    }
    if (!j.contains("objects") || !j["objects"].is_array()) b.fail("", "", "", "a scene file needs an \"objects\" array");
    if (j.contains("settings")) {
      if (!j["settings"].is_object()) b.fail("/settings", "", "settings", "expected an object");
      // Copied, because the parsed document ends with this function while the settings live on.
      out.settings = std::make_unique<Json>(j["settings"]);
    }
    const Json& objects = j["objects"];
    for (std::size_t i = 0; i < objects.size(); ++i) {
      std::string p = "/objects";
      appendPointer(p, i);
      out.roots.push_back(b.build(objects[i], p, ""));
    }
    // Must come after the loop, when the last root exists, and while the document is still alive,
    // since the queued entries point into it.
    b.applyFields(out.roots);
  } catch (const BuildError& e) {
    out.roots.clear();
    error = e.message;
    return false;
  }
  return true;
}

// Here the whole file is one object, which is why its pointer is empty. out is assigned only on
// success.
bool loadPrefabFile(const std::filesystem::path& file, const Layers& layers, PrefabLibrary& prefabs,
                    std::unique_ptr<GameObject>& out, std::string& error) {
  Json j;
  std::string text;
  if (!readText(file, j, text, error)) return false;
  SceneBuilder b(file, text, layers, prefabs);
  try {
    // A list of one, as applyFields() expects; references inside a prefab therefore start at its
    // own root's name.
    std::vector<std::unique_ptr<GameObject>> roots;
    roots.push_back(b.build(j, "", ""));
    b.applyFields(roots);
    out = std::move(roots.front());
  } catch (const BuildError& e) {
    error = e.message;
    return false;
  }
  return true;
}

// Returns the cached prefab or loads it from its file. Only a successful load is cached, so a
// failed name is tried again on the next call.
std::shared_ptr<const Prefab> PrefabLibrary::get(std::string_view name, std::string& error) {
  if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  if (!isSafeAssetName(name)) {
    error = "bad prefab name \"" + std::string(name) + "\"";
    return nullptr;
  }
  // Holds the names whose load is still under way. If A uses B and B uses A, the second request
  // for A arrives while A is listed and fails here instead of recursing without end.
  if (loading_.count(name)) {
    error = "prefab \"" + std::string(name) + "\" contains itself";
    return nullptr;
  }
  std::filesystem::path file = dir_ / (std::string(name) + ".json");
  if (!std::filesystem::exists(file)) {
    error = "no prefab \"" + std::string(name) + "\" (" + file.string() + ")";
    return nullptr;
  }
  loading_.emplace(name);
  auto prefab = std::make_shared<Prefab>();
  prefab->name = std::string(name);
  bool ok = loadPrefabFile(file, layers_, *this, prefab->root, error);
  // Removed after a failed load too; otherwise the next attempt would be reported as a prefab
  // containing itself.
  loading_.erase(loading_.find(name));
  if (!ok) return nullptr;
  cache_.emplace(std::string(name), prefab);
  return prefab;
}

}  // namespace eng
