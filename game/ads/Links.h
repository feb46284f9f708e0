#pragma once
// The addresses the game sends the player to, from content/links.json: a game's store page,
// the share pages, and the publisher accounts' privacy pages. Read once per content folder; a
// missing or bad entry is logged and left empty, and an empty address is never opened.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Links {
  std::string storePage;      // + an application identifier
  std::string facebookShare;  // + the encoded page to share
  std::string vkShare;
  std::vector<std::pair<std::string, std::string>> accounts;  // 10-character prefix, privacy page

  static const Links& Get();

  // Percent-encodes everything but the unreserved characters (letters, digits, - . _ ~).
  static std::string Encode(std::string_view text);
  // Reverse-domain: two or more dot-separated parts of letters, digits and '_', each starting
  // with a letter; at most 150 characters.
  static bool IsBundleId(std::string_view id);
  // This game's store page, or empty for an identifier that is not a bundle id.
  std::string StorePageOf(std::string_view bundle) const;
  // Opens the address with the system; an empty one is never opened. False when not opened.
  static bool Open(const std::string& url);
};
