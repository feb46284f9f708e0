/*
 * Builds sprites from textures and reads sheets of named regions, keeping each sheet after its
 * first load. A lookup checks the name, finds which part of it is a sheet file, loads that file
 * through the cache and picks the region or the whole picture. Inside a load, the checks throw a
 * SheetError, which load turns into a message with the file and, when known, the line. The message
 * is stored in the sheet, so callers get a null sprite and an error text. The sprites of one sheet
 * share one texture.
 */
#include "engine/ui/Sprite.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"

namespace eng {

// For a 256 x 128 texture, the rect (64, 0, 64, 32) gives (0.25, 0, 0.5, 0.25). Without a usable
// size the full range is returned instead of dividing by zero.
vec4 Sprite::uv() const {
  if (!texture || texture->width() <= 0 || texture->height() <= 0) return {0, 0, 1, 1};
  const float w = float(texture->width()), h = float(texture->height());
  return {rect.x / w, rect.y / h, (rect.x + rect.w) / w, (rect.y + rect.h) / h};
}

std::shared_ptr<Sprite> Sprite::create(std::shared_ptr<const Texture> texture, std::string name) {
  // Measured before the call below, whose std::move could otherwise empty the pointer first.
  const PixelRect whole{0, 0, texture ? texture->width() : 0, texture ? texture->height() : 0};
  return create(std::move(texture), whole, {0.5f, 0.5f}, std::move(name));
}

std::shared_ptr<Sprite> Sprite::create(std::shared_ptr<const Texture> texture, PixelRect rect, vec2 pivot,
                                       std::string name) {
  auto s = std::make_shared<Sprite>();
  const int tw = texture ? texture->width() : 0, th = texture ? texture->height() : 0;
  // Position first, since the room left for the size depends on it: x = 250, w = 20 in a 256 wide
  // texture becomes w = 6. A missing texture gives an empty rect.
  s->rect.x = std::clamp(rect.x, 0, tw);
  s->rect.y = std::clamp(rect.y, 0, th);
  s->rect.w = std::clamp(rect.w, 0, tw - s->rect.x);
  s->rect.h = std::clamp(rect.h, 0, th - s->rect.y);
  s->pivot = pivot;
  s->texture = std::move(texture);
  s->name = std::move(name);
  return s;
}

namespace {

// Reads one sheet's JSON; throws a message with the JSON pointer of the bad value.
struct SheetError {
  std::string pointer, message;
};

int readInt(const Json& j, const std::string& pointer) {
  if (!j.is_number_integer()) throw SheetError{pointer, "expected a whole number"};
  const auto v = jsonInteger(j);
  // The limit of 65536 keeps later sums such as x + w far from int overflow.
  if (!v || *v < 0 || *v > 1 << 16) throw SheetError{pointer, "out of range"};
  return int(*v);
}

void checkKeys(const Json& j, const std::string& pointer, std::initializer_list<const char*> allowed) {
  if (!j.is_object()) throw SheetError{pointer, "expected an object"};
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (std::none_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; })) {
      // The pointer names the unknown key itself, so the error can be placed at that key and not
      // at its object.
      std::string p = pointer;
      appendPointer(p, it.key());
      throw SheetError{p, "unknown key \"" + it.key() + "\""};
    }
  }
}

}  // namespace

SpriteLibrary::Sheet SpriteLibrary::load(const std::string& name) {
  Sheet sheet;
  const std::filesystem::path file = dir_ / (name + ".json");
  Json j;
  std::string text, error;
  if (!readJsonFile(file, j, error, &text)) {
    sheet.error = error;
    return sheet;
  }
  try {
    checkKeys(j, "", {"image", "pixelsPerUnit", "sprites"});
    if (!j.contains("image") || !j["image"].is_string()) throw SheetError{"/image", "needs \"image\": a picture file beside the sheet"};
    const std::string image = j["image"].get<std::string>();
    if (!isSafeAssetName(image)) throw SheetError{"/image", "bad picture name \"" + image + "\""};
    float ppu = 100;
    if (j.contains("pixelsPerUnit")) {
      if (!j["pixelsPerUnit"].is_number() || !(j["pixelsPerUnit"].get<double>() > 0)) {
        throw SheetError{"/pixelsPerUnit", "expected a positive number"};
      }
      ppu = j["pixelsPerUnit"].get<float>();
    }

    // A missing or damaged picture is not worth losing the scene over: one line, and a
    // magenta stand-in that every region of the sheet shows.
    std::string imageError;
    std::shared_ptr<Texture> texture = Texture::fromFile(file.parent_path() / image, imageError);
    const bool placeholder = !texture;
    if (placeholder) {
      log::error("sprite sheet " + file.string() + ": " + imageError + "; showing a placeholder");
      texture = Texture::solid(1, 1, {1, 0, 1, 1});
    }
    texture->setName(name);
    auto whole = Sprite::create(texture, name);
    whole->pixelsPerUnit = ppu;
    sheet.whole = std::move(whole);

    if (j.contains("sprites")) {
      const Json& regions = j["sprites"];
      if (!regions.is_object()) throw SheetError{"/sprites", "expected an object of named regions"};
      for (auto it = regions.begin(); it != regions.end(); ++it) {
        std::string p = "/sprites";
        appendPointer(p, it.key());
        // get splits a name at its last slash, so a region with a slash could not be found, and an
        // empty one would mean the whole sheet.
        if (it.key().empty() || it.key().find('/') != std::string::npos) throw SheetError{p, "bad region name"};
        checkKeys(it.value(), p, {"rect", "pivot", "border"});
        // A missing rect reads as null and fails the array check below with the same message.
        const Json& r = it.value().value("rect", Json());
        if (!r.is_array() || r.size() != 4) throw SheetError{p + "/rect", "expected [x, y, width, height] in pixels"};
        PixelRect rect{readInt(r[0], p + "/rect/0"), readInt(r[1], p + "/rect/1"), readInt(r[2], p + "/rect/2"),
                       readInt(r[3], p + "/rect/3")};
        if (rect.w == 0 || rect.h == 0) throw SheetError{p + "/rect", "region is empty"};
        // The placeholder is 1 x 1, so the real picture's bounds are unknown and are not checked.
        if (!placeholder && (rect.x + rect.w > texture->width() || rect.y + rect.h > texture->height())) {
          throw SheetError{p + "/rect", "region is outside the " + std::to_string(texture->width()) + " x " +
                                            std::to_string(texture->height()) + " picture"};
        }
        vec2 pivot{0.5f, 0.5f};
        if (it.value().contains("pivot")) {
          const Json& pv = it.value()["pivot"];
          if (!pv.is_array() || pv.size() != 2 || !pv[0].is_number() || !pv[1].is_number()) {
            throw SheetError{p + "/pivot", "expected [x, y], 0..1 of the region"};
          }
          pivot = {pv[0].get<float>(), pv[1].get<float>()};
        }
        PixelBorder border;
        if (it.value().contains("border")) {
          const Json& b = it.value()["border"];
          if (!b.is_array() || b.size() != 4) throw SheetError{p + "/border", "expected [left, top, right, bottom] in pixels"};
          border = {readInt(b[0], p + "/border/0"), readInt(b[1], p + "/border/1"), readInt(b[2], p + "/border/2"),
                    readInt(b[3], p + "/border/3")};
          // Opposite sides must fit together: left 20 and right 16 need 36 pixels, too many for a
          // region 32 wide.
          if (border.left + border.right > rect.w || border.top + border.bottom > rect.h) {
            throw SheetError{p + "/border", "the border is wider or taller than the region"};
          }
        }
        // The sheet's own rect could clamp to nothing on the one-pixel placeholder: x = 40 becomes
        // 1, leaving a width of 0.
        auto s = Sprite::create(texture, placeholder ? PixelRect{0, 0, 1, 1} : rect, pivot, name + "/" + it.key());
        s->pixelsPerUnit = ppu;
        if (!placeholder) s->border = border;  // the stand-in is one pixel: nothing to slice
        sheet.regions.emplace(it.key(), std::move(s));
      }
    }
  } catch (const SheetError& e) {
    const int line = jsonLineOf(text, e.pointer);
    // Drops the regions read before the error, so a broken sheet offers none of them.
    sheet = Sheet{};
    sheet.error = file.string() + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + e.message;
  }
  return sheet;
}

const SpriteLibrary::Sheet& SpriteLibrary::sheet(const std::string& name) {
  auto it = sheets_.find(name);
  // A failed load is kept too: the file is not read again until clear. Map nodes stay put, so the
  // returned reference outlives later inserts.
  if (it == sheets_.end()) it = sheets_.emplace(name, load(name)).first;
  return it->second;
}

std::shared_ptr<const Sprite> SpriteLibrary::get(std::string_view name, std::string& error) {
  if (!isSafeAssetName(name)) {
    error = "bad sprite name \"" + std::string(name) + "\"";
    return nullptr;
  }
  // "icons" or "icons/hud" may be a whole sheet; otherwise the last part names a region.
  std::string sheetName(name), region;
  std::error_code ec;
  // With both icons/hud.json and a region hud in icons.json, the name "icons/hud" means the sheet.
  // Checking that the file exists before calling sheet keeps unknown names out of the cache, and
  // the error code form reports a failed check as absent instead of throwing.
  if (!std::filesystem::exists(dir_ / (sheetName + ".json"), ec)) {
    const auto slash = name.rfind('/');
    if (slash == std::string_view::npos) {
      error = "no sprite sheet \"" + sheetName + "\" (" + (dir_ / (sheetName + ".json")).string() + ")";
      return nullptr;
    }
    sheetName = std::string(name.substr(0, slash));
    region = std::string(name.substr(slash + 1));
    if (!std::filesystem::exists(dir_ / (sheetName + ".json"), ec)) {
      error = "no sprite sheet \"" + sheetName + "\" (" + (dir_ / (sheetName + ".json")).string() + ")";
      return nullptr;
    }
  }
  const Sheet& s = sheet(sheetName);
  if (!s.error.empty()) {
    error = s.error;
    return nullptr;
  }
  if (region.empty()) return s.whole;
  auto it = s.regions.find(region);
  if (it == s.regions.end()) {
    error = "sprite sheet \"" + sheetName + "\" has no region \"" + region + "\"";
    return nullptr;
  }
  return it->second;
}

}  // namespace eng
