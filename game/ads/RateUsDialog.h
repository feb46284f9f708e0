#pragma once
// Our own rate-this-game dialog: offered after a win once `offerAfterWins` missions have been
// won (the third, by default). Rate opens this game's store page, Later asks again after as
// many more wins, Never never asks again; the choice and the count are kept in the store.
#include "engine/core/Component.h"
#include "engine/ui/Text.h"
#include "game/ads/RateUsData.h"

class RateUsDialog : public eng::Component {
 public:
  enum Choice { kNone = 0, kRated = 1, kLater = 2, kNever = 3 };
  static constexpr const char* kChoiceKey = "RateUsChoice";
  static constexpr const char* kWinsKey = "RateUsWins";

  static inline eng::Ref<RateUsDialog> Instance;
  eng::Ref<RateUsData> data;
  eng::Ref<eng::GameObject> window;
  eng::Ref<eng::Text> feedbackText;
  int offerAfterWins = 3;

  void awake() override;
  // A mission was won: counts it and shows the dialog when it is due. True when shown.
  bool OfferAfterWin();
  void Show();
  void Rate();
  void Later();
  void Never();
  bool IsOpen() const;

 private:
  void Choose(Choice choice);
};
