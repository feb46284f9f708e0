/*
 * Keeps 32 layer names beside a symmetric table of collision bits, one 32-bit row per layer, and
 * turns the names found in data into numbers and masks. Loading replaces the names first and then
 * applies the collision section, because its pairs are looked up in the new names. The static
 * LayerMask helpers and the JSON reader for masks ask the current engine's table, so the mask they
 * give depends on which layers are loaded by then.
 */
#include "engine/core/Layers.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"

namespace eng {

Layers::Layers() {
  names_[0] = "Default";
  collision_.fill(0xffffffffu);
}

bool Layers::load(const std::filesystem::path& file, std::string& error) {
  nlohmann::json j;
  if (!readJsonFile(file, j, error)) return false;
  // The tests run left to right: the key lookup needs an object, and the size limit keeps the
  // index into `names` below kCount.
  if (!j.is_object() || !j.contains("layers") || !j["layers"].is_array() || j["layers"].size() > kCount) {
    error = file.string() + ": expected {\"layers\": [up to 32 names]}";
    return false;
  }
  // Names are gathered aside, so a bad entry returns with the current names and collision table
  // untouched.
  std::array<std::string, kCount> names;
  for (std::size_t i = 0; i < j["layers"].size(); ++i) {
    const auto& n = j["layers"][i];
    if (!n.is_string()) {
      error = file.string() + ": layer " + std::to_string(i) + " is not a name";
      return false;
    }
    names[i] = n.get<std::string>();
  }
  // The names go in before readCollision, which resolves pairs through layer(). The fill drops
  // pairs that an earlier load had ignored.
  names_ = names;
  collision_.fill(0xffffffffu);
  if (j.contains("collision")) readCollision(j["collision"], file);
  return true;
}

// Pairs are written by name; "*" stands for every layer, so ["UI", "*"] takes a layer out
// of all contacts. A bad entry costs only itself: the rest of the table still applies.
void Layers::readCollision(const Json& c, const std::filesystem::path& file) {
  const std::string where = file.string() + ": collision";
  if (!c.is_object()) {
    log::error(where + " is {\"ignore\": [[layer, layer], ...]}; every layer collides");
    return;
  }
  for (const auto& [key, value] : c.items()) {
    if (key != "ignore") log::error(where + ": unknown key \"" + key + "\" ignored");
  }
  if (!c.contains("ignore")) return;
  const Json& pairs = c["ignore"];
  if (!pairs.is_array()) {
    log::error(where + ".ignore is a list of [layer, layer] pairs; every layer collides");
    return;
  }
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const Json& p = pairs[i];
    const std::string at = where + ".ignore[" + std::to_string(i) + "]";
    if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string()) {
      log::error(at + " is not a pair of layer names; skipped");
      continue;
    }
    int side[2];
    bool ok = true;
    for (int k = 0; k < 2; ++k) {
      const std::string n = p[k].get<std::string>();
      // kCount is one past the last layer and so free to stand for "*"; an unknown name gives -1.
      side[k] = n == "*" ? kCount : layer(n);
      if (side[k] < 0) {
        log::error(at + ": unknown layer \"" + n + "\"; skipped");
        ok = false;
      }
    }
    if (!ok) continue;
    // With UI at 5, ["UI", "*"] passes only a = 5 and clears its bit for b = 0..31, UI against
    // itself included.
    for (int a = 0; a < kCount; ++a) {
      if (side[0] != kCount && side[0] != a) continue;
      for (int b = 0; b < kCount; ++b) {
        if (side[1] == kCount || side[1] == b) setCollision(a, b, false);
      }
    }
  }
}

int Layers::layer(std::string_view name) const {
  // Slots without a name hold an empty string, so an empty name would otherwise match the first of
  // them.
  if (name.empty()) return -1;
  for (int i = 0; i < kCount; ++i) {
    if (names_[i] == name) return i;
  }
  return -1;
}

const std::string& Layers::name(int layer) const {
  // Static, because the function returns a reference that must outlive the call.
  static const std::string none;
  return layer >= 0 && layer < kCount ? names_[layer] : none;
}

bool Layers::collides(int a, int b) const {
  if (a < 0 || a >= kCount || b < 0 || b >= kCount) return false;
  return (collision_[a] >> b) & 1u;
}

uint32_t Layers::collisionMask(int layer) const { return layer >= 0 && layer < kCount ? collision_[layer] : 0; }

void Layers::setCollision(int a, int b, bool collide) {
  if (a < 0 || a >= kCount || b < 0 || b >= kCount) return;
  // Both rows change together, so collides(a, b) and collides(b, a) agree. The shift is unsigned
  // because layer 31 uses the top bit.
  if (collide) {
    collision_[a] |= 1u << b;
    collision_[b] |= 1u << a;
  } else {
    collision_[a] &= ~(1u << b);
    collision_[b] &= ~(1u << a);
  }
}

uint32_t Layers::mask(std::initializer_list<std::string_view> names) const {
  uint32_t m = 0;
  for (std::string_view n : names) {
    const int l = layer(n);
    if (l >= 0) m |= 1u << l;
  }
  return m;
}

int LayerMask::nameToLayer(std::string_view name) {
  Engine* e = Engine::current();
  return e ? e->layers().layer(name) : -1;
}

uint32_t LayerMask::getMask(std::initializer_list<std::string_view> names) {
  Engine* e = Engine::current();
  return e ? e->layers().mask(names) : 0;
}

namespace {
uint32_t maskFromName(const std::string& n) {
  if (n == "Everything") return LayerMask::everything();
  if (n == "Nothing") return 0;
  const int l = LayerMask::nameToLayer(n);
  // Stricter than getMask, which skips unknown names. With no current engine nameToLayer gives -1,
  // so a layer name throws then too.
  if (l < 0) throw FieldError("unknown layer \"" + n + "\"");
  return 1u << l;
}
}  // namespace

const TypeInfo* TypeOf<LayerMask>::get() {
  static const TypeInfo t{
      TypeKind::Int, "layer mask", nullptr,
      [](void* v, const Json& j, ReadContext&) {
        auto& out = *static_cast<LayerMask*>(v);
        if (j.is_number_integer()) {
          // Both spellings of all bits: -1 and 4294967295.
          const int64_t bits = jsonInteger(j).value_or(INT64_MAX);
          // An integer that does not fit int64 arrives as INT64_MAX and is refused here with the
          // rest.
          if (bits < -1 || bits > int64_t(0xffffffffu)) throw FieldError("layer mask " + j.dump() + " is out of range");
          out.value = bits == -1 ? LayerMask::everything() : uint32_t(bits);
        } else if (j.is_string()) {
          out.value = maskFromName(j.get<std::string>());
        } else if (j.is_array()) {
          // Collected in a local, so a bad name halfway leaves the old mask in place.
          uint32_t m = 0;
          for (const Json& n : j) {
            if (!n.is_string()) detail::throwType("layer name", n);
            m |= maskFromName(n.get<std::string>());
          }
          out.value = m;
        } else {
          detail::throwType("layer mask (number, layer name or list of names)", j);
        }
      },
      [](const void* v) -> Json { return Json(static_cast<const LayerMask*>(v)->value); },
      [](void* d, const void* s, const CopyContext&) { *static_cast<LayerMask*>(d) = *static_cast<const LayerMask*>(s); }};
  return &t;
}

}  // namespace eng
