/*
 * Fetches a list of games, picks one at random, shows its picture and opens its store page when
 * pressed. Show, called by start() or directly, launches the ShowBanner routine, which waits,
 * downloads and parses the list, drops this game, downloads the picked picture, and only then
 * enables the canvas and stores the address that BtnBanner opens. A failed download, an empty list
 * or a bad picture ends the routine before the canvas is touched. The steps hand data on through
 * download_, tempBase and game_, so their order matters.
 */
#include "game/ads/CrossPromoBanner.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Web.h"
#include "engine/platform/WebModule.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Texture.h"
#include "game/ads/Links.h"

TIDEMAW_COMPONENT(CrossPromoBanner) {
  d.field("showOnStart", &CrossPromoBanner::showOnStart);
  d.field("onceShow", &CrossPromoBanner::onceShow);
  d.field("delay", &CrossPromoBanner::delay);
  d.field("removeThisApp", &CrossPromoBanner::removeThisApp);
  d.field("bannerServerURL", &CrossPromoBanner::bannerServerURL);
  d.field("bannerAppURL", &CrossPromoBanner::bannerAppURL);
  d.field("uiBannerImg", &CrossPromoBanner::uiBannerImg);
  d.field("downloadTimeout", &CrossPromoBanner::downloadTimeout);
  d.method("Show", &CrossPromoBanner::Show);
  d.method("BtnBanner", &CrossPromoBanner::BtnBanner);
}

namespace {

constexpr float kDefaultDelay = 0.15f;

bool isCompanyPart(std::string_view s) {
  // The company part is pasted into an address as it is, so '/', '.' or '?' must not get through.
  // The unsigned char matters: std::isalnum is undefined for negative values.
  return !s.empty() && s.size() <= 63 && std::all_of(s.begin(), s.end(), [](unsigned char c) {
           return std::isalnum(c) || c == '-' || c == '_';
         });
}

// One download at a time, its result shared with the callback, which may outlive the routine.
std::shared_ptr<std::optional<eng::DownloadResult>> fetch(eng::Component* owner, const std::string& url, eng::DownloadKind kind, size_t cap, float timeout) {
  auto result = std::make_shared<std::optional<eng::DownloadResult>>();
  eng::DownloadOptions o;
  o.kind = kind;
  o.maxBytes = cap;
  // Zero, negative or NaN means 10 seconds, so the download is given a positive limit.
  o.timeoutSeconds = timeout > 0 ? timeout : 10;
  // The lambda holds its own pointer to result: when a later Show() replaces download_, an older
  // download still writes to its own slot.
  eng::web().download(url, o, owner, [result](const eng::DownloadResult& r) { *result = r; });
  return result;
}

}  // namespace

std::string CrossPromoBanner::CrossGame::GetUrl() const { return Links::Get().StorePageOf(bundle); }

std::vector<CrossPromoBanner::CrossGame> CrossPromoBanner::ParseList(std::string_view text) {
  std::vector<CrossGame> games;
  size_t start = 0;
  while (start < text.size() && games.size() < kMaxGames) {
    // A last line without a line break ends at text.size(). A CR LF pair yields an empty line
    // between the two characters, skipped below.
    const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line.size() > kMaxLineLength) continue;
    std::vector<std::string_view> fields;
    size_t f = 0;
    for (;;) {
      const size_t sep = line.find_first_of(";,", f);
      fields.push_back(line.substr(f, sep == std::string_view::npos ? std::string_view::npos : sep - f));
      if (sep == std::string_view::npos || fields.size() == 3) break;
      f = sep + 1;
    }
    if (fields.size() < 2) continue;
    if (eng::Web::urlRejection(fields[0]) || !Links::IsBundleId(fields[1])) continue;
    games.emplace_back(std::string(fields[0]), std::string(fields[1]), fields.size() > 2 ? std::string(fields[2]) : "");
  }
  return games;
}

std::string CrossPromoBanner::FillAddress(std::string_view pattern, std::string_view company, std::string_view platform) {
  if (!isCompanyPart(company)) return {};
  std::string out;
  // One pass over the pattern, so inserted text is never searched for placeholders: "{0}/{1}" with
  // "foo" and "android" gives "foo/android". The i += 2 plus the loop's own step passes the three
  // characters.
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.substr(i, 3) == "{0}") {
      out += company;
      i += 2;
    } else if (pattern.substr(i, 3) == "{1}") {
      out += platform;
      i += 2;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string CrossPromoBanner::GetCompanyName() { return eng::app().companyName(); }

eng::Canvas* CrossPromoBanner::CanvasBanner() const { return getComponentInParent<eng::Canvas>(); }

void CrossPromoBanner::start() {
  bool allowed = true;
  // The first show-once banner sets the flag and goes ahead; later show-once ones are refused,
  // while banners without onceShow are always allowed.
  if (CrossPromoData::isCrossShowed) {
    allowed = !onceShow;
  } else if (onceShow) {
    CrossPromoData::isCrossShowed = true;
  }
  // Otherwise delay becomes -1, which ShowBanner reads as kDefaultDelay, so a later Show() waits
  // 0.15 s.
  if (showOnStart && allowed) Show();
  else delay = -1;
}

void CrossPromoBanner::Show() { startRoutine(ShowBanner(), "ShowBanner"); }

eng::Routine CrossPromoBanner::ShowBanner() {
  co_await eng::WaitSeconds{delay > 0 ? delay : kDefaultDelay};
  if (bannerServerURL.empty()) co_return;  // no list server: nothing is fetched
  const std::string company = GetCompanyName();
  const std::string address = FillAddress(bannerServerURL, company, "android");
  if (address.empty()) {
    eng::log::warn(gameObject()->path() + ": CrossPromoBanner: the identifier's company part \"" + company +
                   "\" is not letters, digits, '-' or '_'; no list is fetched");
    co_return;
  }
  // The result lives in the component, not the routine's frame (g++ 12 frees a frame local
  // that a co_await lambda captured).
  download_ = fetch(this, address, eng::DownloadKind::text, kMaxListBytes, downloadTimeout);
  co_await eng::WaitUntil{[this] { return download_->has_value(); }};
  if (!(*download_)->ok || (*download_)->body.empty()) co_return;
  // ParseList copies its fields into strings, so tempBase stays valid when download_ is replaced
  // below.
  Init((*download_)->body);
  // Also empty when this game was the sole entry; the pick below needs at least one.
  if (tempBase.empty()) co_return;

  game_ = tempBase[size_t(eng::random().range(0, int(tempBase.size())))];
  download_ = fetch(this, game_.img, eng::DownloadKind::image, kMaxPictureBytes, downloadTimeout);
  co_await eng::WaitUntil{[this] { return download_->has_value(); }};
  if (!(*download_)->ok) co_return;
  const std::string& bytes = (*download_)->body;
  std::string error;
  auto texture = eng::Texture::fromBytes(
      std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), error, eng::TextureLimits::download());
  if (!texture) {
    eng::log::warn(gameObject()->path() + ": CrossPromoBanner: picture " + game_.img + ": " + error);
    co_return;
  }
  const int w = texture->width(), h = texture->height();
  if (uiBannerImg) uiBannerImg->setSprite(eng::Sprite::create(texture, eng::PixelRect{0, 0, w, h}, {0.5f, 0.5f}));
  // No co_await stands between showing the canvas and setting the address, so the routine cannot
  // pause with a new picture and an old address.
  if (eng::Canvas* canvas = CanvasBanner()) canvas->setEnabled(true);
  bannerAppURL = game_.GetUrl();
}

void CrossPromoBanner::Init(std::string_view _txtFile) {
  tempBase = ParseList(_txtFile);
  RemoveThis();
}

void CrossPromoBanner::RemoveThis() {
  if (!removeThisApp) return;
  std::string self = eng::app().identifier();
  std::transform(self.begin(), self.end(), self.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  auto it = std::find_if(tempBase.begin(), tempBase.end(), [&](const CrossGame& g) { return g.bundle == self; });
  if (it != tempBase.end()) tempBase.erase(it);
}

void CrossPromoBanner::BtnBanner() {
  eng::log::info("OPEN " + bannerAppURL);
  Links::Open(bannerAppURL);
  // Hides the banner only; a later Show() downloads again and, if that succeeds, enables the
  // canvas anew.
  if (eng::Canvas* canvas = CanvasBanner()) canvas->setEnabled(false);
}
