#pragma once
// A sprite: a named region of a texture with a pivot. Sprites come from sheets in
// content/sprites/NAME.json (asset names "NAME/REGION", or "NAME" for the whole picture) or
// are made from code, e.g. from a downloaded picture.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/ui/Texture.h"

namespace eng {

// A pixel rectangle of a texture, top-left origin (as image editors show it).
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Pixels kept unstretched at each side of a sprite: corners stay as drawn, edges stretch one
// way, the middle both (9-slicing), so rounded panels keep round corners at any size.
struct PixelBorder {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool any() const { return left > 0 || top > 0 || right > 0 || bottom > 0; }
  friend bool operator==(const PixelBorder&, const PixelBorder&) = default;
};

struct Sprite {
  std::string name;
  std::shared_ptr<const Texture> texture;
  PixelRect rect;
  vec2 pivot{0.5f, 0.5f};  // 0..1 of the rect, (0, 0) its bottom-left
  float pixelsPerUnit = 100;  // world size of sprite renderers
  PixelBorder border;  // set: on-screen images draw it 9-sliced

  vec2 pixelSize() const { return {float(rect.w), float(rect.h)}; }
  vec2 worldSize() const { return pixelSize() / pixelsPerUnit; }
  // Texture coordinates (u0, v0, u1, v1), top-left origin like the pixels.
  vec4 uv() const;

  // The whole texture, or one region of it (clamped to the texture).
  static std::shared_ptr<Sprite> create(std::shared_ptr<const Texture> texture, std::string name = {});
  static std::shared_ptr<Sprite> create(std::shared_ptr<const Texture> texture, PixelRect rect, vec2 pivot,
                                              std::string name = {});
};

// Sprite sheets under one folder, loaded once and kept.
class SpriteLibrary {
 public:
  explicit SpriteLibrary(std::filesystem::path dir) : dir_(std::move(dir)) {}
  // Null with `error` set for an unknown sheet or region, or a broken sheet file.
  std::shared_ptr<const Sprite> get(std::string_view name, std::string& error);
  void clear() { sheets_.clear(); }

 private:
  struct Sheet {
    std::string error;  // set when the sheet file is broken: every lookup reports it
    std::shared_ptr<const Sprite> whole;
    std::map<std::string, std::shared_ptr<const Sprite>, std::less<>> regions;
  };
  const Sheet& sheet(const std::string& name);
  Sheet load(const std::string& name);

  std::filesystem::path dir_;
  std::map<std::string, Sheet, std::less<>> sheets_;
};

}  // namespace eng
