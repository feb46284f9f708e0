#pragma once
// Three buttons wired before the first frame: share this game (Facebook, VK) and the
// publisher's privacy page, chosen by the account our identifier belongs to. Every address
// goes through the engine's opener; the shared parts are percent-encoded; an address that
// cannot be made is never opened.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Button.h"

namespace VH::Utilites {

class VHSocialButtons : public eng::Component {
 public:
  static constexpr const char* IOS_URL_CONSTANT_PART = "https://apps.apple.com/app/id";
  static constexpr const char* ANDROID_URL_CONSTANT_PART = "https://play.google.com/store/apps/details?id=";

  std::string ios_identifier;
  std::string title;
  std::string description;
  eng::Ref<eng::Button> facebookButton;
  eng::Ref<eng::Button> vkButton;
  eng::Ref<eng::Button> privacyButton;
  static inline eng::Ref<VHSocialButtons> instance;  // never set
  bool active = true;
  std::string bundle;
  std::string privacyButtonURL;  // not read

  void start() override;

  // The three addresses for `bundle` (public for tests).
  std::string GetPrivacyURL() const;
  std::string GetFacebookURL() const;
  std::string GetVkURL() const;

 private:
  void SetUpButton(eng::Button* button, const std::string& url);
};

}  // namespace VH::Utilites
