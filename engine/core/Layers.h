#pragma once
// The project's layer names (content/layers.json): layer numbers 0..31 by name, and which
// layers collide with which (the physics module filters pairs with it).
#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/Reflection.h"

namespace eng {

class Layers {
 public:
  static constexpr int kCount = 32;
  Layers();  // only "Default" (0); every layer collides with every layer
  // Reads {"layers": ["Default", ...], "collision": {"ignore": [["A", "B"], ["C", "*"]]}}.
  // A bad "layers" list keeps the defaults and returns false; a bad collision entry is
  // logged and skipped.
  bool load(const std::filesystem::path& file, std::string& error);
  int layer(std::string_view name) const;  // -1 when unknown
  const std::string& name(int layer) const;

  bool collides(int a, int b) const;
  // Bit j set: `layer` collides with layer j.
  uint32_t collisionMask(int layer) const;
  void setCollision(int a, int b, bool collide);
  // Bits of the named layers; unknown names are left out.
  uint32_t mask(std::initializer_list<std::string_view> names) const;

 private:
  void readCollision(const Json& j, const std::filesystem::path& file);
  std::array<std::string, kCount> names_;
  std::array<uint32_t, kCount> collision_;
};

// A set of layers, as a bit per layer. Scene data: a number (the bits), a layer name,
// "Everything", "Nothing", or a list of layer names.
struct LayerMask {
  uint32_t value = 0xffffffffu;
  constexpr LayerMask() = default;
  constexpr LayerMask(uint32_t bits) : value(bits) {}  // NOLINT: bits convert like a number
  constexpr operator uint32_t() const { return value; }
  constexpr bool contains(int layer) const { return layer >= 0 && layer < Layers::kCount && ((value >> layer) & 1u); }

  static constexpr uint32_t everything() { return 0xffffffffu; }
  // The running engine's layer table; -1 / 0 for unknown names or with no engine.
  static int nameToLayer(std::string_view name);
  static uint32_t getMask(std::initializer_list<std::string_view> names);
};

template <>
struct TypeOf<LayerMask> {
  static const TypeInfo* get();
};

}  // namespace eng
