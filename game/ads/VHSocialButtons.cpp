/*
 * Connects the privacy, Facebook and VK buttons to addresses built from this application's
 * identifier. start reads the identifier, each getter joins it with the entries of Links or
 * answers empty, and SetUpButton attaches the result to its button. The addresses are built once,
 * at start, so later changes to the title or description do not reach the buttons.
 */
#include "game/ads/VHSocialButtons.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/ads/Links.h"

using VH::Utilites::VHSocialButtons;

TIDEMAW_COMPONENT(VHSocialButtons) {
  d.field("ios_identifier", &VHSocialButtons::ios_identifier);
  d.field("title", &VHSocialButtons::title);
  d.field("description", &VHSocialButtons::description);
  d.field("facebookButton", &VHSocialButtons::facebookButton);
  d.field("vkButton", &VHSocialButtons::vkButton);
  d.field("privacyButton", &VHSocialButtons::privacyButton);
  d.field("active", &VHSocialButtons::active);
  d.field("bundle", &VHSocialButtons::bundle);
  d.field("privacyButtonURL", &VHSocialButtons::privacyButtonURL);
}

namespace VH::Utilites {

namespace {
constexpr size_t kPrefixLength = 10;
constexpr const char* kUnknownAccount = "Vornhal.Utilites.VHSocialButtons: Unknown account";
}  // namespace

void VHSocialButtons::start() {
  // Must be set before the getters below run, because all three read it.
  bundle = eng::app().identifier();
  active = true;
  SetUpButton(privacyButton.get(), GetPrivacyURL());
  SetUpButton(facebookButton.get(), GetFacebookURL());
  SetUpButton(vkButton.get(), GetVkURL());
}

void VHSocialButtons::SetUpButton(eng::Button* button, const std::string& url) {
  if (!button) return;
  // An address that could not be made leaves the button doing nothing.
  if (url.empty()) return;
  // The address is captured by value, since the click comes long after the argument is gone.
  button->clicked.add([url] { Links::Open(url); });
}

std::string VHSocialButtons::GetPrivacyURL() const {
  // A shorter identifier cannot match, as the loaded account prefixes are exactly 10 characters;
  // it falls through to the warning.
  if (bundle.size() >= kPrefixLength) {
    const std::string prefix = bundle.substr(0, kPrefixLength);
    for (const auto& [account, page] : Links::Get().accounts) {
      if (account == prefix) return page;
    }
  }
  eng::log::warn(kUnknownAccount);
  return {};
}

std::string VHSocialButtons::GetFacebookURL() const {
  const Links& l = Links::Get();
  if (l.facebookShare.empty() || l.storePage.empty() || bundle.empty()) return {};
  return l.facebookShare + Links::Encode(l.storePage + bundle);
}

std::string VHSocialButtons::GetVkURL() const {
  const Links& l = Links::Get();
  if (l.vkShare.empty() || l.storePage.empty() || bundle.empty()) return {};
  // The store page is encoded as a whole because it becomes a value inside another address; an &
  // in the title likewise turns into %26 and does not start a new parameter.
  std::string url = l.vkShare + Links::Encode(l.storePage + bundle);
  if (!title.empty()) url += "&title=" + Links::Encode(title);
  if (!description.empty()) url += "&description=" + Links::Encode(description);
  return url;
}

}  // namespace VH::Utilites
