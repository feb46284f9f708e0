/*
 * Decides after a win whether to ask for a rating, shows the window and records the answer.
 * OfferAfterWin reads the stored choice and count, and Show only fills and opens the window; the
 * three button handlers end in Choose, which writes the choice that the next OfferAfterWin reads.
 * A dialog left unanswered stores no new choice, so the offer comes again after the next win.
 */
#include "game/ads/RateUsDialog.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "game/ads/Links.h"
#include "game/core/Sounder.h"
#include "game/core/StaticData.h"

TIDEMAW_COMPONENT(RateUsData) {
  d.field("iD_iOS", &RateUsData::iD_iOS);
  d.field("Bundle_ID_Android", &RateUsData::Bundle_ID_Android);
  d.field("E_Mail", &RateUsData::E_Mail);
}

TIDEMAW_COMPONENT(RateUsDialog) {
  d.field("data", &RateUsDialog::data);
  d.field("window", &RateUsDialog::window);
  d.field("feedbackText", &RateUsDialog::feedbackText);
  d.field("offerAfterWins", &RateUsDialog::offerAfterWins);
  d.method("Show", &RateUsDialog::Show);
  d.method("Rate", &RateUsDialog::Rate);
  d.method("Later", &RateUsDialog::Later);
  d.method("Never", &RateUsDialog::Never);
}

void RateUsDialog::awake() {
  Instance = this;
  // The window starts hidden, whatever state the scene left it in.
  if (window) window->setActive(false);
}

bool RateUsDialog::OfferAfterWin() {
  eng::Prefs& p = eng::prefs();
  const int choice = p.getInt(kChoiceKey, kNone);
  if (choice == kRated || choice == kNever) return false;
  if (choice == kLater) {
    // Asked again after as many more wins, replays included.
    const int wins = p.getInt(kWinsKey, 0) + 1;
    // Stored before the test so that a win short of the mark still counts: with offerAfterWins at
    // 3, Later resets the count to 0, wins 1 and 2 stay silent and win 3 shows the dialog.
    p.setInt(kWinsKey, wins);
    p.save();
    if (wins < offerAfterWins) return false;
  } else if (StaticData::HigestLevel - 1 < offerAfterWins) {
    return false;  // the missions won so far, in order: the third win of a new mission opens the fourth
  }
  Show();
  return true;
}

void RateUsDialog::Show() {
  if (feedbackText) {
    const std::string mail = data ? data->Get_E_Mail() : std::string();
    feedbackText->SetText(mail.empty() ? "" : "Ideas or trouble? Write to " + mail);
  }
  if (window) window->setActive(true);
}

bool RateUsDialog::IsOpen() const { return window && window->activeSelf(); }

void RateUsDialog::Rate() {
  const std::string bundle = data ? data->Get_Bundle_ID_Android() : std::string();
  const std::string page = Links::Get().StorePageOf(bundle);
  if (page.empty()) eng::log::warn(gameObject()->path() + ": RateUsDialog: \"" + bundle + "\" is not a store identifier; nothing opens");
  else Links::Open(page);
  // Recorded even when no page could be opened, so the dialog is not offered again.
  Choose(kRated);
}

void RateUsDialog::Later() { Choose(kLater); }

void RateUsDialog::Never() { Choose(kNever); }

void RateUsDialog::Choose(Choice choice) {
  if (Sounder* s = Sounder::Instance.get()) s->PlayButtonSound();
  eng::Prefs& p = eng::prefs();
  p.setInt(kChoiceKey, choice);
  if (choice == kLater) p.setInt(kWinsKey, 0);  // asked again after as many more wins
  p.save();
  if (window) window->setActive(false);
}
