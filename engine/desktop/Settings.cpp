/*
 * Converts the player's settings to and from JSON and keeps them in a file meant to survive
 * crashes and damage. load reads the text, parses it and hands the object to fromJson, which
 * starts from the defaults and replaces a value only after checking it. save serialises through
 * toJson and swaps the finished file in with a rename. Checks happen on reading; toJson writes the
 * fields without judging them.
 */
#include "engine/desktop/Settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr int kVersion = 1;
// A settings file is a few kilobytes; anything this big is not one.
constexpr std::uintmax_t kMaxBytes = 1u << 20;

// Appends to the whole name instead of swapping the extension: settings.json with ".tmp" gives
// settings.json.tmp, in the same folder.
fs::path suffixed(const fs::path& p, const char* suffix) {
  fs::path r = p;
  r += suffix;
  return r;
}

// Three decimals are plenty for a slider, and keep 0.8 from being written as 0.800000011920929.
double tidy(float v) { return std::round(double(v) * 1000.0) / 1000.0; }

std::string errnoText(int err) { return std::generic_category().message(err); }

// Reads the whole file; false with `why` when it cannot.
bool readAll(const fs::path& file, std::string& out, std::string& why) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) {
    why = ec.message();
    return false;
  }
  // Tested before the read, so an oversized file is not pulled into memory; exactly 1048576 bytes
  // still passes.
  if (size > kMaxBytes) {
    why = "too big (" + std::to_string(size) + " bytes)";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  // A file that could not be opened leaves `in` failed without eof and ends here.
  if (!in && !in.eof()) {
    why = "read failed";
    return false;
  }
  out = ss.str();
  return true;
}

}  // namespace

fs::path Settings::fileIn(const Paths& paths) { return paths.config / "settings.json"; }

json Settings::toJson() const {
  // nlohmann turns a braced list into an object only when each element is a pair led by a string,
  // so the outer list is an object while {width, height} stays an array. A render scale of 0 is
  // the in-memory form of "auto", and fromJson maps it back.
  return {{"version", kVersion},
          {"masterVolume", tidy(masterVolume)},
          {"effectsVolume", tidy(effectsVolume)},
          {"musicVolume", tidy(musicVolume)},
          {"fullscreen", fullscreen},
          {"vsync", vsync},
          {"resolution", {width, height}},
          {"graphicsQuality", qualityName(graphics.quality)},
          {"renderScale", graphics.renderScale == 0 ? json("auto") : json(tidy(graphics.renderScale))},
          {"bindings", bindings.toJson()},
          {"ads", {{"provider", adsProvider}, {"failedLoads", adsFailedLoads}}}};
}

Settings Settings::fromJson(const json& j, const Settings& defaults, const std::string& where,
                            bool* anyBad) {
  // Working on a copy of the defaults means an absent or refused key needs no further handling.
  Settings s = defaults;
  bool bad = false;
  auto reject = [&](const std::string& key, const json& v, const std::string& why) {
    log::warn(where + ": \"" + key + "\" = " + jsonExcerpt(v) + " " + why + "; using the default");
    bad = true;
  };
  if (!j.is_object()) {
    log::warn(where + ": not a JSON object; using the defaults");
    if (anyBad) *anyBad = true;
    return s;
  }
  for (const auto& [key, v] : j.items()) {
    if (key == "masterVolume" || key == "effectsVolume" || key == "musicVolume") {
      float& slot = key == "masterVolume" ? s.masterVolume
                    : key == "effectsVolume" ? s.effectsVolume
                                             : s.musicVolume;
      // The range is tested in double, before narrowing: 1.00000001 is refused although it would
      // round to 1.0 as a float. The negated test also refuses NaN.
      if (!v.is_number()) {
        reject(key, v, "is not a number");
      } else if (const double d = v.get<double>(); !(d >= 0.0 && d <= 1.0)) {
        reject(key, v, "is outside 0..1");
      } else {
        slot = float(d);
      }
    } else if (key == "fullscreen" || key == "vsync") {
      if (v.is_boolean()) {
        (key == "fullscreen" ? s.fullscreen : s.vsync) = v.get<bool>();
      } else {
        reject(key, v, "is not true or false");
      }
    } else if (key == "resolution") {
      // An unsigned value beyond the signed range wraps to a negative one here, so
      // 18446744073709551615 becomes -1 and fails the lower bound. 800.0 is refused too, being
      // stored as a floating-point number.
      auto side = [](const json& n, int lo) {
        return n.is_number_integer() && n.get<int64_t>() >= lo && n.get<int64_t>() <= kMaxSide;
      };
      // The two sides stand or fall together: [1920, 100] is refused whole because 100 is below
      // 240, and width keeps its default as well.
      if (v.is_array() && v.size() == 2 && side(v[0], kMinWidth) && side(v[1], kMinHeight)) {
        s.width = v[0].get<int>();
        s.height = v[1].get<int>();
      } else {
        reject(key, v,
               "is not [width, height] in whole pixels within " + std::to_string(kMinWidth) + "x" +
                   std::to_string(kMinHeight) + ".." + std::to_string(kMaxSide));
      }
    } else if (key == "graphicsQuality") {
      if (!v.is_string() || !qualityFromName(v.get<std::string>(), s.graphics.quality)) reject(key, v, "is not low, medium or high");
    } else if (key == "renderScale") {
      // The number 0 is refused because a stored 0 already means automatic; the file has to say
      // "auto" for that.
      if (v == "auto") {
        s.graphics.renderScale = 0;
      } else if (v.is_number() && v.get<double>() != 0 && validRenderScale(float(v.get<double>()))) {
        s.graphics.renderScale = float(v.get<double>());
      } else {
        reject(key, v, "is not \"auto\" or a number from 0.5 to 1");
      }
    } else if (key == "bindings") {
      // Bindings logs its own bad entries; each keeps its default.
      bool bindingsBad = false;
      s.bindings = Bindings::merged(defaults.bindings, v, where + ": bindings", &bindingsBad);
      bad = bad || bindingsBad;
    } else if (key == "ads") {
      if (!v.is_object()) {
        reject(key, v, "is not an object");
        continue;
      }
      for (const auto& [k, a] : v.items()) {
        if (k == "provider") {
          static const char* const kProviders[] = {"house", "none", "scripted"};
          const std::string name = a.is_string() ? a.get<std::string>() : std::string();
          const bool known = a.is_string() && std::any_of(std::begin(kProviders), std::end(kProviders),
                                                          [&](const char* p) { return name == p; });
          if (known) s.adsProvider = a.get<std::string>();
          else reject("ads.provider", a, "is not house, none or scripted");
        } else if (k == "failedLoads") {
          // 18446744073709551615 must not read as -1.
          const auto n = jsonInteger(a);
          if (n && *n >= -1 && *n <= 1000) s.adsFailedLoads = int(*n);
          else reject("ads.failedLoads", a, "is not a whole number from -1 to 1000");
        } else {
          bad = true;
          log::warn(where + ": unknown key \"ads." + k + "\"; dropped");
        }
      }
    } else if (key == "version") {
      // A mismatch is only logged. `bad` stays unset, so an otherwise good file still counts as
      // Loaded.
      if (v != kVersion) log::warn(where + ": version " + jsonExcerpt(v) + " is not " + std::to_string(kVersion) + "; reading it anyway");
    } else {
      bad = true;
      log::warn(where + ": unknown key \"" + key + "\"; dropped");
    }
  }
  if (anyBad) *anyBad = bad;
  return s;
}

// Only a missing or unusable file leads to a write. After Repaired the bad values are still on
// disk, so the same warnings return at the next load unless something saves in between.
Settings Settings::load(const fs::path& file, const Settings& defaults, Outcome* outcome) {
  const std::string where = file.filename().string();
  auto done = [&](Outcome o, Settings s) {
    if (outcome) *outcome = o;
    return s;
  };
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    log::info("settings: no " + file.string() + " yet; writing the defaults");
    // The result is not needed: save logs its own failure, and the defaults work without a file.
    defaults.save(file);
    return done(Outcome::Created, defaults);
  }
  std::string text, why;
  json j;
  // `why` gathers the first failure of reading, parsing or the object check. `j` is passed to
  // fromJson only when it stayed empty.
  if (readAll(file, text, why)) {
    // Nesting deeper than a settings file has is damage, and later dumps of it would recurse.
    std::string bad;
    if (!parseJson(text, j, bad, false, 32)) {
      why = "line " + bad;
    } else if (!j.is_object()) {
      why = "not a JSON object";
    }
  }
  if (!why.empty()) {
    fs::path aside;
    const std::string moveErr = keepDamagedCopy(file, aside);
    log::warn("settings: " + file.string() + " " + why + "; " +
              (moveErr.empty() ? "kept as " + aside.string() : "could not keep it aside (" + moveErr + ")") +
              " and using the defaults");
    // The player's file is never overwritten before it is kept.
    if (moveErr.empty()) defaults.save(file);
    return done(Outcome::ReplacedDamaged, defaults);
  }
  bool bad = false;
  Settings s = fromJson(j, defaults, where, &bad);
  return done(bad ? Outcome::Repaired : Outcome::Loaded, std::move(s));
}

Settings Settings::load(const fs::path& file) { return load(file, Settings{}); }

// The temp file sits beside the target because a rename is atomic only within one filesystem.
// `err` keeps the first failure and makes the later steps skip, except close, which runs
// regardless so the descriptor is not leaked.
bool Settings::save(const fs::path& file) const {
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (!ensureDir(dir)) return false;
  const fs::path tmp = suffixed(file, ".tmp");
  const std::string text = toJson().dump(2) + "\n";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    log::warn("settings: cannot write " + tmp.string() + ": " + errnoText(errno));
    return false;
  }
  size_t done = 0;
  int err = 0;
  // write may take only part of the data. If 1000 of 3000 bytes went out, the next call starts at
  // offset 1000 and asks for 2000. EINTR means nothing was written, so the same call is repeated.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    done += size_t(n);
  }
  // The contents must reach the disk before the rename; otherwise a crash could leave the final
  // name on an incomplete file.
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(tmp.c_str(), file.c_str()) != 0) err = errno;
  if (err) {
    log::warn("settings: cannot write " + file.string() + ": " + errnoText(err));
    std::error_code ec;
    // The settings file itself is still the old one at this point; only the temp file has to go.
    fs::remove(tmp, ec);
    return false;
  }
  // The rename is only durable once the folder's entry is.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failure here does not change the result, since the new file is already in place under its
  // name.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace eng
