/*
 * Loads the outgoing addresses from links.json, checks them and hands them to the system to be
 * opened. Get runs the loader once for a content folder and keeps the result, so callers share one
 * read-only Links. Bad entries come out empty or are left out instead of stopping the load, and
 * the later steps carry that on: StorePageOf answers empty and Open refuses it. Encode is for text
 * placed inside another address.
 */
#include "game/ads/Links.h"

#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"

namespace {

constexpr size_t kPrefixLength = 10;
constexpr size_t kMaxBundle = 150;

Links read(const std::filesystem::path& file) {
  Links l;
  eng::Json j;
  std::string error;
  // The object test must come before the lookups below, because value() throws on any other JSON
  // type; a failed read returns with all addresses empty.
  if (!eng::readJsonFile(file, j, error) || !j.is_object()) {
    eng::log::warn("links: " + (error.empty() ? file.string() + " is not an object" : error) + "; no address opens");
    return l;
  }
  auto address = [&](const char* key) -> std::string {
    const eng::Json v = j.value(key, eng::Json());
    if (!v.is_string()) {
      eng::log::warn("links: " + file.string() + ": no \"" + key + "\"");
      return {};
    }
    const std::string s = v.get<std::string>();
    if (auto why = eng::Application::urlRejection(s)) {
      eng::log::warn("links: " + file.string() + ": \"" + key + "\" " + *why);
      return {};
    }
    return s;
  };
  l.storePage = address("storePage");
  l.facebookShare = address("facebookShare");
  l.vkShare = address("vkShare");
  for (const auto& a : j.value("accounts", eng::Json::array())) {
    const eng::Json prefix = a.is_object() ? a.value("prefix", eng::Json()) : eng::Json();
    const eng::Json page = a.is_object() ? a.value("privacy", eng::Json()) : eng::Json();
    if (!prefix.is_string() || prefix.get<std::string>().size() != kPrefixLength || !page.is_string() ||
        eng::Application::urlRejection(page.get<std::string>())) {
      eng::log::warn("links: " + file.string() + ": account " + a.dump() + " is not a 10-character prefix and an address; left out");
      continue;
    }
    l.accounts.emplace_back(prefix.get<std::string>(), page.get<std::string>());
  }
  return l;
}

}  // namespace

const Links& Links::Get() {
  static std::map<std::filesystem::path, Links> byContent;
  const std::filesystem::path dir = eng::engine().contentDir();
  auto it = byContent.find(dir);
  // A failed read is kept too, so the file is not tried again for this folder. Map nodes do not
  // move, so references handed out earlier stay valid when another folder is added.
  if (it == byContent.end()) it = byContent.emplace(dir, read(dir / "links.json")).first;
  return it->second;
}

std::string Links::Encode(std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // Works on bytes, unsigned so that the shift gives an index from 0 to 15: a space, 0x20, becomes
  // %20, and a two-byte UTF-8 letter becomes two escapes.
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += char(c);
    } else {
      out += {'%', hex[c >> 4], hex[c & 15]};
    }
  }
  return out;
}

bool Links::IsBundleId(std::string_view id) {
  if (id.empty() || id.size() > kMaxBundle) return false;
  int parts = 0;
  size_t start = 0;
  for (;;) {
    // "com.example" splits into two parts and passes; "com" has one and fails. A trailing dot sets
    // start to the length, which substr allows, and the empty part is refused.
    const size_t dot = id.find('.', start);
    const std::string_view part = id.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty() || !((part[0] >= 'a' && part[0] <= 'z') || (part[0] >= 'A' && part[0] <= 'Z'))) return false;
    for (char c : part) {
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts >= 2;
}

std::string Links::StorePageOf(std::string_view bundle) const {
  if (storePage.empty() || !IsBundleId(bundle)) return {};
  return storePage + std::string(bundle);
}

bool Links::Open(const std::string& url) {
  if (url.empty()) return false;
  return eng::app().openURL(url);
}
