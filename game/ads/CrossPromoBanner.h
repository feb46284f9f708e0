#pragma once
// A banner for another game of ours: the list of games comes from `bannerServerURL` (filled
// with the company part of our identifier and "android"), one game a line, fields split at
// ";" or ","; this game may be left out; one entry is picked at random, its picture shown,
// and a press opens its store page. The list and the picture are outside input: both are
// capped and timed out, and only well-formed lines make entries (see ParseList). An empty
// address downloads nothing and shows nothing.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/platform/Web.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

// Whether a show-once banner has started in this run.
class CrossPromoData {
 public:
  static inline bool isCrossShowed = false;
};

class CrossPromoBanner : public eng::Component {
 public:
  struct CrossGame {
    std::string img;
    std::string bundle;
    std::string iosId;
    CrossGame() = default;
    CrossGame(std::string _img, std::string _bundle, std::string _iosId)
        : img(std::move(_img)), bundle(std::move(_bundle)), iosId(std::move(_iosId)) {}
    // The store page of `bundle` (http or https), or empty when there is none.
    std::string GetUrl() const;
    bool operator==(const CrossGame&) const = default;
  };

  // Caps on what the list server sends.
  static constexpr size_t kMaxListBytes = 64 * 1024;
  static constexpr size_t kMaxLineLength = 1024;
  static constexpr size_t kMaxGames = 100;
  static constexpr size_t kMaxPictureBytes = 2 * 1024 * 1024;

  bool showOnStart = false;
  bool onceShow = false;
  float delay = 0;
  bool removeThisApp = true;
  std::string bannerServerURL;
  std::string bannerAppURL;
  eng::Ref<eng::Image> uiBannerImg;
  std::vector<CrossGame> tempBase;
  float downloadTimeout = 10;  // seconds, for the list and for the picture

  // The list format, as a pure function: lines split at CR and LF (empty ones skipped), fields
  // at ";" and ",". A line longer than kMaxLineLength, with fewer than two fields, whose picture
  // is not an http or https address or whose bundle is not a bundle id is skipped; at most
  // kMaxGames entries are kept.
  static std::vector<CrossGame> ParseList(std::string_view text);
  // The list address: {0} = company, {1} = platform; empty unless the company part is 1 to 63
  // letters, digits, '-' or '_'.
  static std::string FillAddress(std::string_view pattern, std::string_view company, std::string_view platform);

  void Show();
  void BtnBanner();
  static std::string GetCompanyName();
  eng::Canvas* CanvasBanner() const;

  void start() override;

 private:
  void Init(std::string_view _txtFile);
  void RemoveThis();
  eng::Routine ShowBanner();

  std::shared_ptr<std::optional<eng::DownloadResult>> download_;
  CrossGame game_;  // the one picked
};
