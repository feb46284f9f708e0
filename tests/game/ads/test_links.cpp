// Links out of the game: the share and privacy addresses by identifier, the address holder
// that lives through scene loads, and the rate dialog's offer and the choice it keeps. Every
// address goes through the engine's opener ("true" here, so no browser starts).
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiClick.h"
#include "game/ads/Links.h"
#include "game/ads/RateUsDialog.h"
#include "game/ads/URLsManager.h"
#include "game/ads/VHSocialButtons.h"
#include "tests/game/ads/AdsRun.h"

namespace {

using VH::Utilites::VHSocialButtons;

// The social component refers to its three buttons by scene path, so renaming a child means
// changing the path as well. The empty freeGamesURL is deliberate: the address holder's test needs
// an address that must not be opened.
const std::string kLinksScene = adstest::scene(R"(
    {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
       {"type": "VHSocialButtons", "title": "", "description": "", "facebookButton": "Canvas/Facebook", "vkButton": "Canvas/VK",
        "privacyButton": "Canvas/Privacy"}],
     "children": [
       {"name": "Facebook", "position": [-300, 0, 0], "components": [{"type": "UiRect"}, {"type": "Image"}, {"type": "Button"}]},
       {"name": "VK", "position": [0, 0, 0], "components": [{"type": "UiRect"}, {"type": "Image"}, {"type": "Button"}]},
       {"name": "Privacy", "position": [300, 0, 0], "components": [{"type": "UiRect"}, {"type": "Image"}, {"type": "Button"}]}]},
    {"name": "URLs", "components": [{"type": "URLsManager", "gameURL": "https://store.example/tidemaw", "freeGamesURL": ""}]},
    {"prefab": "RateUs"},)");

// A run on the links scene that reads openings back from the log. Because the log keeps older
// lines, a test clears it before a click or call whose opening, or lack of one, it wants to judge
// alone.
struct LinksRun : adstest::AdsRun {
  VHSocialButtons* social = nullptr;
  LinksRun() : AdsRun(kLinksScene) {
    if (!ok) return;
    sim->engine().app().setOpenCommand("true");
    social = sim->component<VHSocialButtons>("Canvas");
  }
  // This body runs before the base class's members are destroyed, so the engine still exists while
  // it waits for the opener commands that the clicks started.
  ~LinksRun() { sim->engine().app().waitForChildren(); }
  bool opened(const std::string& url) const { return logs.has("openURL: opening " + url); }
  bool openedAny() const { return logs.has("openURL: opening"); }
};

TEST(SocialLinks, ShareAndPrivacyAddressesByIdentifier) {
  LinksRun run;
  ASSERT_TRUE(run.ok) << run.error;
  const Links& l = Links::Get();
  // The store page travels as a parameter value inside the share address, so it is encoded here.
  // The plain storePage is what the rate dialog opens directly.
  const std::string store = Links::Encode(l.storePage);
  struct Case {
    const char* bundle;
    const char* title;
    const char* description;
    std::string privacy, facebook, vk;
  };
  // The account is what decides the privacy address: com and net identifiers of tidemawgames share
  // one, while the same name in capitals gets none, so the match respects case. An empty title or
  // description leaves its parameter out. The last row shows why the identifier is encoded too:
  // its "&u=" becomes "%26u%3D" and stays part of the value instead of starting a parameter of its
  // own.
  const Case cases[] = {
      {"com.tidemawgames.tidemaw", "", "", "https://tidemawgames.example/privacy/",
       l.facebookShare + store + "com.tidemawgames.tidemaw", l.vkShare + store + "com.tidemawgames.tidemaw"},
      {"net.tidemawgames.other", "Croc & Co", "", "https://tidemawgames.example/privacy/", l.facebookShare + store + "net.tidemawgames.other",
       l.vkShare + store + "net.tidemawgames.other&title=Croc%20%26%20Co"},
      {"org.savannaplay.x", "", "Rule the water hole?", "https://savannaplay.example/privacy/", l.facebookShare + store + "org.savannaplay.x",
       l.vkShare + store + "org.savannaplay.x&description=Rule%20the%20water%20hole%3F"},
      {"COM.TIDEMAWGAMES.X", "a#b", "c=d", "", l.facebookShare + store + "COM.TIDEMAWGAMES.X",
       l.vkShare + store + "COM.TIDEMAWGAMES.X&title=a%23b&description=c%3Dd"},
      {"com.ab", "", "", "", l.facebookShare + store + "com.ab", l.vkShare + store + "com.ab"},
      {"com.unknown.game", "", "", "", l.facebookShare + store + "com.unknown.game", l.vkShare + store + "com.unknown.game"},
      {"com.x&u=evil", "", "", "", l.facebookShare + store + "com.x%26u%3Devil", l.vkShare + store + "com.x%26u%3Devil"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle);
    // The unknown-account message is expected exactly when the privacy address is empty, so a
    // message left by the previous case would spoil the comparison.
    run.logs.clear();
    run.social->bundle = c.bundle;
    run.social->title = c.title;
    run.social->description = c.description;
    EXPECT_EQ(run.social->GetPrivacyURL(), c.privacy);
    EXPECT_EQ(run.logs.has("Vornhal.Utilites.VHSocialButtons: Unknown account"), c.privacy.empty());
    EXPECT_EQ(run.social->GetFacebookURL(), c.facebook);
    EXPECT_EQ(run.social->GetVkURL(), c.vk);
  }
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  EXPECT_EQ(l.storePage.rfind("https://", 0), 0u) << "store pages are opened over https";
}

TEST(SocialLinks, TheButtonsOpenTheirAddressesAndAnUnknownAccountsPrivacyButtonNothing) {
  for (const char* identifier : {"com.tidemawgames.tidemaw", "io.short"}) {
    SCOPED_TRACE(identifier);
    LinksRun run;
    ASSERT_TRUE(run.ok) << run.error;
    // Set before the first step, so the identifier is in place by the time the buttons are wired.
    // A new run for each identifier keeps that order.
    run.sim->engine().app().setIdentifier(identifier);
    run.step(2);  // the buttons are wired before the first frame
    const bool known = std::string(identifier) == "com.tidemawgames.tidemaw";
    run.logs.clear();
    eng::ui::click(*run.sim, "Canvas/Privacy");
    EXPECT_EQ(run.openedAny(), known);
    if (known) {
      EXPECT_TRUE(run.opened("https://tidemawgames.example/privacy/"));
    }
    run.logs.clear();
    // Sharing needs no known account, so this button opens its address for "io.short" as well,
    // where the privacy button opened nothing. The expected address comes from the component
    // itself, since the test above checks it against written-out values.
    eng::ui::click(*run.sim, "Canvas/VK");
    EXPECT_TRUE(run.opened(run.social->GetVkURL()));
  }
}

TEST(SocialLinks, TheAddressHolderLivesThroughSceneLoadsAndNeverOpensAnEmptyAddress) {
  LinksRun run;
  ASSERT_TRUE(run.ok) << run.error;
  // Kept to compare after the scene load: the same pointer proves that this very object lived on,
  // which equal addresses in a new holder would not.
  URLsManager* first = URLsManager::instance.get();
  ASSERT_NE(first, nullptr);
  eng::loadScene("ads2");
  run.step(2);
  EXPECT_EQ(URLsManager::instance.get(), first);
  first->OpenGameURL();
  EXPECT_TRUE(run.logs.has("GameURL"));
  EXPECT_TRUE(run.opened("https://store.example/tidemaw"));
  // The opening of the game address is still in the log and would make openedAny true below.
  run.logs.clear();
  first->OpenFreeGamesURL();
  EXPECT_TRUE(run.logs.has("FreeGamesURL"));
  EXPECT_FALSE(run.openedAny()) << "an empty address is never opened";
}

TEST(RateDialog, OfferedAfterTheThirdMissionWonAndTheChoiceIsKept) {
  LinksRun run;
  ASSERT_TRUE(run.ok) << run.error;
  RateUsDialog* rate = RateUsDialog::Instance.get();
  ASSERT_NE(rate, nullptr);
  eng::Prefs& p = eng::prefs();
  // Leaves the highest level as a won mission would and returns whether the dialog was offered.
  // Mission n won for the first time gives n + 1, so 4 stands for the third.
  auto win = [&](int highestAfter) {
    StaticData::HigestLevel = highestAfter;
    return rate->OfferAfterWin();
  };
  EXPECT_FALSE(win(2));
  EXPECT_FALSE(win(3));
  EXPECT_FALSE(win(3)) << "replaying mission 2 wins no new mission";
  EXPECT_TRUE(win(4)) << "the third mission won";
  EXPECT_TRUE(rate->IsOpen());
  run.step(1);
  eng::ui::click(*run.sim, "RateUs/Window/Box/Later");
  EXPECT_FALSE(rate->IsOpen());
  EXPECT_EQ(p.getInt(RateUsDialog::kChoiceKey), RateUsDialog::kLater);
  // After Later the wins themselves count: 5, 5 and 6 are three wins but only two new missions.
  // Before the first offer a replay did not help.
  EXPECT_FALSE(win(5));
  EXPECT_FALSE(win(5));
  EXPECT_TRUE(win(6)) << "three wins after Later";
  run.step(1);
  eng::ui::click(*run.sim, "RateUs/Window/Box/Rate");
  EXPECT_TRUE(run.opened(Links::Get().storePage + "com.tidemawgames.tidemaw"));
  EXPECT_EQ(p.getInt(RateUsDialog::kChoiceKey), RateUsDialog::kRated);
  // Five more wins, which is beyond the three that bring the dialog back after Later.
  for (int h = 7; h < 12; ++h) EXPECT_FALSE(win(h)) << "never asked again";

  // Never, also from a fresh run that reads the store.
  p.setInt(RateUsDialog::kChoiceKey, RateUsDialog::kNone);
  // Clearing the stored choice is enough to bring the offer back at once, because level 4 already
  // meets the third-mission rule.
  EXPECT_TRUE(win(4));
  run.step(1);
  eng::ui::click(*run.sim, "RateUs/Window/Box/Never");
  EXPECT_EQ(p.getInt(RateUsDialog::kChoiceKey), RateUsDialog::kNever);
  EXPECT_FALSE(win(9));
}

}  // namespace
