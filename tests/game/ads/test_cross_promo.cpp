// The cross-promotion banner: the list format as a table of lines good and bad, and the
// downloads against a local server that answers, dawdles, breaks off, floods and redirects to
// a file: only a good list and a good picture show a banner, frames go on meanwhile, and only
// a store page over http or https is ever opened.
#include <stb_image_write.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/platform/WebModule.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "game/ads/CrossPromoBanner.h"
#include "game/ads/Links.h"
#include "tests/game/ads/AdsRun.h"
#include "tests/support/HttpServer.h"

namespace {

using Game = CrossPromoBanner::CrossGame;
using test::HttpResponse;

TEST(CrossPromoList, OnlyWellFormedLinesMakeEntries) {
  // Address and bundle id are well formed, so only the length, 1138 characters, can make the
  // parser refuse this line.
  const std::string longLine = "https://a.example/p.png;com.long.game;" + std::string(1100, '1');
  struct Case {
    const char* what;
    std::string text;
    std::vector<Game> games;
  };
  // Each bad line sits in a list that can show whether the parser goes on after it. In the bundle
  // id case all addresses are good and the ids fail one by one: an empty part, no dot, a slash, an
  // ampersand, a leading space, a leading digit, a letter outside ASCII. Capitals are allowed, so
  // the last line survives. A missing third field reads as an empty string.
  const Case cases[] = {
      {"semicolons and commas", "https://a.example/1.png;com.one.game;111\nhttps://a.example/2.png,com.two.game,222",
       {{"https://a.example/1.png", "com.one.game", "111"}, {"https://a.example/2.png", "com.two.game", "222"}}},
      {"CR LF ends give one entry a line", "https://a.example/1.png;com.one.game\r\nhttps://a.example/2.png;com.two.game\r\n",
       {{"https://a.example/1.png", "com.one.game", ""}, {"https://a.example/2.png", "com.two.game", ""}}},
      {"fields after the third are ignored, nothing is trimmed",
       "https://a.example/1.png;com.one.game;1;extra;more", {{"https://a.example/1.png", "com.one.game", "1"}}},
      {"short lines are skipped", "https://a.example/1.png\n;\n\n\r\nhttps://a.example/2.png;com.two.game",
       {{"https://a.example/2.png", "com.two.game", ""}}},
      {"bad bundle ids are skipped",
       "https://a.example/1.png;com..game\nhttps://a.example/1.png;game\nhttps://a.example/1.png;com.x/../y\n"
       "https://a.example/1.png;com.x&id=y\nhttps://a.example/1.png; com.space\nhttps://a.example/1.png;1com.digit\n"
       "https://a.example/1.png;com.caf\xc3\xa9.game\nhttps://a.example/1.png;COM.Capital.Game",
       {{"https://a.example/1.png", "COM.Capital.Game", ""}}},
      {"javascript: and file: pictures are skipped",
       "javascript:alert(1);com.one.game\nfile:///etc/passwd;com.two.game\n//a.example/x.png;com.three.game", {}},
      {"an over-long line is skipped", longLine + "\nhttps://a.example/2.png;com.two.game",
       {{"https://a.example/2.png", "com.two.game", ""}}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CrossPromoBanner::ParseList(c.text), c.games);
  }
  std::string flood;
  // All 500 lines are valid and their ids differ, so neither skipping nor merging of duplicates
  // could shorten the list; only the cap can.
  for (int i = 0; i < 500; ++i) flood += "https://a.example/p.png;com.game.n" + std::to_string(i) + "\n";
  EXPECT_EQ(CrossPromoBanner::ParseList(flood).size(), CrossPromoBanner::kMaxGames) << "a flood of lines is capped";
}

// {0} takes the company and {1} the platform. A refused company gives an empty address rather than
// a partly filled one, and an empty address leads to no banner.
TEST(CrossPromoList, TheAddressIsFilledOnlyWithAPlainCompanyPart) {
  const char* pattern = "https://list.example/{0}/{1}.txt";
  EXPECT_EQ(CrossPromoBanner::FillAddress(pattern, "tidemawgames", "android"), "https://list.example/tidemawgames/android.txt");
  // Each of these is empty or has a character that could change the path, the query or the
  // host-like look of the address, or break it off.
  for (const char* bad : {"", "a/b", "a?b", "evil.example", "a b", "%2e%2e", "x\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(CrossPromoBanner::FillAddress(pattern, bad, "android"), "");
  }
}

// Makes a real PNG in memory, every colour byte 200. The encoder takes a plain function pointer,
// so the lambda captures nothing and reaches `out` through ctx. The last argument is the row
// length in bytes, w * 3 for tightly packed RGB.
std::string png(int w, int h) {
  std::vector<unsigned char> rgb(size_t(w) * h * 3, 200);
  std::string out;
  stbi_write_png_to_func([](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
                         &out, w, h, 3, rgb.data(), w * 3);
  return out;
}

// Gives one scene object with the trailing comma that scene() expects. The url goes into the JSON
// unescaped, so it must hold no quotes or backslashes. The Canvas starts disabled, so an enabled
// one later means the banner was shown.
std::string banner(const std::string& url, bool onceShow = false, bool showOnStart = true) {
  return R"({"name": "CrossPromo", "components": [{"type": "Canvas", "enabled": false},
      {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"type": "CrossPromoBanner", "showOnStart": )" + std::string(showOnStart ? "true" : "false") +
         R"(, "onceShow": )" + (onceShow ? "true" : "false") + R"(, "delay": 0, "removeThisApp": true,
       "bannerServerURL": ")" + url + R"(", "uiBannerImg": "CrossPromo/Banner", "downloadTimeout": 0.5}],
      "children": [{"name": "Banner", "components": [{"type": "UiRect"}, {"type": "Image"}]}]},)";
}

// The base constructor has loaded the scene before `promo` is looked up, but no frame has run. If
// the load failed, `promo` stays null, so a test must check `ok` before using it.
struct PromoRun : adstest::AdsRun {
  CrossPromoBanner* promo = nullptr;
  explicit PromoRun(const std::string& url) : AdsRun(adstest::scene(banner(url))) {
    if (!ok) return;
    promo = sim->component<CrossPromoBanner>("CrossPromo");
    sim->engine().app().setOpenCommand("true");  // opened, but no browser is started
  }
  eng::Canvas* canvas() { return sim->component<eng::Canvas>("CrossPromo"); }
  // Frames until the downloads are over (or 3 s of them).
  void settle() {
    // At least 4 frames run even with nothing pending, because no download exists before the
    // banner has started and the picture is asked for only once the list is in. 24 frames of 1/8 s
    // make the 3 s limit.
    for (int i = 0; i < 24 && (i < 4 || eng::web().pending() > 0); ++i) {
      eng::web().waitForResults(0.2);
      step();
    }
  }
};

class CrossPromoDownloads : public ::testing::Test {
 protected:
  static std::map<std::string, HttpResponse> routes() {
    HttpResponse slow;
    // A silent route never replies, so only the banner's own 0.5 s download timeout can end that
    // request.
    slow.silent = true;
    HttpResponse reset;
    reset.reset = true;
    // This is the game's own bundle id, which removeThisApp drops, so a list of only this line
    // leaves nothing to show.
    const std::string ours = "https://127.0.0.1/x.png;com.tidemawgames.tidemaw\n";
    return {
        {"/tidemawgames/android/good", {200, "text/plain", ours + "PIC;com.other.game;42\r\n"}},
        {"/tidemawgames/android/only-us", {200, "text/plain", ours}},
        {"/tidemawgames/android/slow", slow},
        {"/tidemawgames/android/reset", reset},
        {"/tidemawgames/android/flood", {200, "text/plain", std::string(CrossPromoBanner::kMaxListBytes + 1, 'x')}},
        {"/tidemawgames/android/to-file", {302, "text/plain", "", {{"Location", "file:///etc/passwd"}}}},
        {"/tidemawgames/android/bad-picture", {200, "text/plain", "PIC404;com.other.game\n"}},
        {"/tidemawgames/android/picture-flood", {200, "text/plain", "PICBIG;com.other.game\n"}},
        {"/pic.png", {200, "image/png", png(8, 4)}},
        {"/big.png", {200, "image/png", std::string(CrossPromoBanner::kMaxPictureBytes + 10, 'x')}},
    };
  }
  // The flag is static and outlives a run: left set, it would keep a show-once banner in the next
  // test from asking for its list.
  void SetUp() override { CrossPromoData::isCrossShowed = false; }
  void TearDown() override { CrossPromoData::isCrossShowed = false; }
  // The {0} and {1} stay in the address for the banner to fill, so "only-us" is requested as
  // /tidemawgames/android/only-us.
  std::string address(const std::string& name) { return server.url("/{0}/{1}/" + name); }
  // The picture addresses point at this server.
  test::HttpServer server{fixed()};
  // Runs while the `server` member is being initialised, so it must not use `server`; it reads
  // only the static routes().
  std::map<std::string, HttpResponse> fixed() {
    auto r = routes();
    return r;
  }
};

TEST_F(CrossPromoDownloads, AGoodListAndPictureShowTheBannerWhichOpensTheStorePage) {
  ASSERT_TRUE(server.running());
  // Routes are fixed before the server starts, so the list names the picture by a stand-in.
  test::HttpServer live({{"/tidemawgames/android/good",
                          {200, "text/plain", "https://127.0.0.1/x.png;com.tidemawgames.tidemaw\n" + server.url("/pic.png") +
                                                  ";com.other.game;42\r\n"}}});
  PromoRun run(live.url("/{0}/{1}/good"));
  ASSERT_TRUE(run.ok) << run.error;
  run.settle();
  ASSERT_TRUE(run.canvas()->enabled()) << run.logs.joined();
  // The list has two lines and this game's own is dropped, which leaves com.other.game.
  ASSERT_EQ(run.promo->tempBase.size(), 1u) << "this game left out";
  const auto& sprite = run.promo->uiBannerImg->sprite;
  ASSERT_NE(sprite.get(), nullptr);
  // 8 by 4 is the size of the PNG behind /pic.png, so the sprite was made from the downloaded
  // picture.
  EXPECT_EQ(sprite->rect, (eng::PixelRect{0, 0, 8, 4}));
  EXPECT_EQ(run.promo->bannerAppURL, Links::Get().storePage + "com.other.game");
  run.promo->BtnBanner();
  EXPECT_TRUE(run.logs.has("OPEN " + run.promo->bannerAppURL));
  EXPECT_TRUE(run.logs.has("openURL: opening " + run.promo->bannerAppURL));
  EXPECT_FALSE(run.canvas()->enabled());
  // The open command runs as a child process; it is waited for before the run is torn down.
  run.sim->engine().app().waitForChildren();
}

TEST_F(CrossPromoDownloads, BadAnswersShowNothingAndOpenNothingWhileFramesGoOn) {
  // These lists need full picture addresses, which can be built because `server` is already
  // running. /missing.png has no route, and the last address answers 200 with plain text, so that
  // one can fail only when it is read as a picture.
  test::HttpServer live({{"/tidemawgames/android/bad-picture", {200, "text/plain", server.url("/missing.png") + ";com.other.game\n"}},
                         {"/tidemawgames/android/picture-flood", {200, "text/plain", server.url("/big.png") + ";com.other.game\n"}},
                         {"/tidemawgames/android/not-a-picture", {200, "text/plain", server.url("/tidemawgames/android/only-us") + ";com.other.game\n"}}});
  struct Case {
    const char* what;
    std::string url;
  };
  const Case cases[] = {
      {"only this game", address("only-us")},
      {"a server that never answers", address("slow")},
      {"a connection broken off", address("reset")},
      {"a list past its cap", address("flood")},
      {"a redirect to file:", address("to-file")},
      {"a missing picture", live.url("/{0}/{1}/bad-picture")},
      {"a picture past its cap", live.url("/{0}/{1}/picture-flood")},
      {"a picture that is text", live.url("/{0}/{1}/not-a-picture")},
      {"no address at all", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PromoRun run(c.url);
    ASSERT_TRUE(run.ok) << run.error;
    // Taken before settle(), whose minimum of 4 frames is what the check below asks for even when
    // the server says nothing.
    const int64_t before = eng::Time::frameCount();
    run.settle();
    EXPECT_GE(eng::Time::frameCount() - before, 4) << "frames went on while the server dawdled";
    // The timeout of 0.5 s lies well inside settle()'s 24 frames, so even the silent server's
    // download is over by now.
    EXPECT_EQ(eng::web().pending(), 0u) << "every download ended (timed out at the latest)";
    EXPECT_FALSE(run.canvas()->enabled());
    EXPECT_EQ(run.promo->bannerAppURL, "");
    // bannerAppURL is empty, so the press has no page to open.
    run.promo->BtnBanner();  // even pressed, nothing opens
    EXPECT_FALSE(run.logs.has("openURL: opening"));
  }
}

TEST_F(CrossPromoDownloads, AShowOnceBannerShowsOncePerRunAndOthersAlways) {
  const std::string url = address("only-us");
  // Three banners in successive scenes: show-once, show-once, always.
  const bool once[] = {true, true, false};
  // Running totals of requests: the first banner asks and sets the flag, the second finds it set
  // and asks for nothing, the third is not show-once and asks in spite of it.
  const size_t expected[] = {1, 1, 2};
  adstest::AdsRun run(adstest::scene(banner(url, once[0])));
  ASSERT_TRUE(run.ok);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    if (i > 0) {
      // The next scene is written into the content folder of the running simulation, because the
      // static flag has to carry over from one scene to the next.
      run.content.write("scenes/next" + std::to_string(i) + ".json", adstest::scene(banner(url, once[i])));
      eng::loadScene("next" + std::to_string(i));
    }
    run.step(4);
    server.waitForRequest("/tidemawgames/android/only-us", 1);
    // More frames after the first request has been seen, so that a request the second banner
    // should not make has time to arrive and be counted.
    for (int f = 0; f < 8; ++f) {
      eng::web().waitForResults(0.1);
      run.step();
    }
    EXPECT_EQ(server.requests().size(), expected[i]);
  }
  // The list held only this game and no banner could appear, so the flag records the attempt and
  // not a visible banner.
  EXPECT_TRUE(CrossPromoData::isCrossShowed);
}

}  // namespace
