/*
 * Lays JSON values over a RenderSettings that already holds some look. applyRenderJson hands
 * colours and bounded numbers to small readers that write their target only when the value passes,
 * and log otherwise. An absent or bad key thus leaves the value from the layer below, which lets a
 * preset and then a scene's own object be applied to one struct in turn.
 */
#include "engine/view/RenderSettings.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace eng {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void readColour(const Json& j, const char* key, Color& out, const std::string& where) {
  // Checked first because operator[] on a const Json requires the key to exist.
  if (!j.contains(key)) return;
  if (!parseColour(j[key], out)) log::warn(where + "." + key + " is not a colour; kept as it was");
}

std::string fmt(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", double(v));
  return b;
}

void readNumber(const Json& j, const char* key, float& out, float lo, float hi, const std::string& where) {
  if (!j.contains(key)) return;
  const Json& v = j[key];
  // The type test comes first since get<double>() throws on a non-number; both bounds are
  // themselves allowed values.
  if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo || v.get<double>() > hi) {
    log::warn(where + "." + key + " must be a number in " + fmt(lo) + ".." + fmt(hi) + "; kept as it was");
    return;
  }
  out = v.get<float>();
}

}  // namespace

bool parseColour(const Json& j, Color& out) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    float c[4] = {1, 1, 1, 1};
    // Takes two digits a turn: "#FF8000" gives 255/255 = 1, 128/255 = about 0.502 and 0, while
    // c[3] keeps its 1, so the colour is opaque.
    for (std::size_t i = 1, k = 0; i + 1 < s.size(); i += 2, ++k) {
      const int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
      if (hi < 0 || lo < 0) return false;
      c[k] = float(hi * 16 + lo) / 255.0f;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float c[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return false;
      const double v = j[i].get<double>();
      // Written as a negated test so that NaN, which fails both comparisons, is refused too.
      if (!(v >= 0 && v <= 1)) return false;
      c[i] = float(v);
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }
  return false;
}

void applyRenderJson(const Json& j, RenderSettings& s, const std::string& where) {
  if (!j.is_object()) {
    log::warn(where + " is not an object; ignored");
    return;
  }
  readColour(j, "zenith", s.zenith, where);
  readColour(j, "horizon", s.horizon, where);
  readColour(j, "ground", s.ground, where);
  readNumber(j, "ambient", s.ambient, 0, 4, where);
  if (j.contains("shadows")) {
    if (j["shadows"].is_boolean()) s.shadows = j["shadows"].get<bool>();
    else log::warn(where + ".shadows must be true or false; kept as it was");
  }
  if (j.contains("light")) {
    const Json& l = j["light"];
    const std::string lw = where + ".light";
    if (!l.is_object()) {
      log::warn(lw + " is not an object; ignored");
    } else {
      readColour(l, "colour", s.lightColour, lw);
      readNumber(l, "intensity", s.lightIntensity, 0, 16, lw);
      if (l.contains("direction")) {
        const Json& d = l["direction"];
        vec3 v{0, 0, 0};
        bool ok = d.is_array() && d.size() == 3;
        // Stops at the first bad element, so the reads below see only finite numbers.
        for (std::size_t i = 0; ok && i < 3; ++i) ok = d[i].is_number() && std::isfinite(d[i].get<double>());
        if (ok) v = {d[0].get<float>(), d[1].get<float>(), d[2].get<float>()};
        // A vector of almost no length has no usable direction, and normalising it would divide by
        // nearly zero. {0, -2, 0} passes and is stored as {0, -1, 0}.
        if (ok && glm::length(v) > 1e-4f) {
          s.lightDirection = glm::normalize(v);
        } else {
          log::warn(lw + ".direction must be three numbers, not all zero; kept as it was");
        }
      }
    }
  }
  if (j.contains("fog")) {
    const Json& f = j["fog"];
    const std::string fw = where + ".fog";
    if (!f.is_object()) {
      log::warn(fw + " is not an object; ignored");
    } else {
      if (f.contains("mode")) {
        const Json& m = f["mode"];
        // Json of another type, such as a number, compares unequal to all three strings and ends
        // in the warning.
        if (m == "none") s.fog.mode = FogMode::none;
        else if (m == "linear") s.fog.mode = FogMode::linear;
        else if (m == "exponential") s.fog.mode = FogMode::exponential;
        else log::warn(fw + ".mode must be none, linear or exponential; kept as it was");
      }
      readColour(f, "colour", s.fog.colour, fw);
      readNumber(f, "start", s.fog.start, 0, 1e6f, fw);
      readNumber(f, "end", s.fog.end, 0, 1e6f, fw);
      readNumber(f, "density", s.fog.density, 0, 10, fw);
      // Keeps end above start whatever the layers combine to: a scene that sets only start to 500
      // over the default end of 400 gets an end of 501.
      if (s.fog.end <= s.fog.start) s.fog.end = s.fog.start + 1;
    }
  }
}

}  // namespace eng
