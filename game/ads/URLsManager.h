#pragma once
// This game's store page and the publisher's page of more games, for the scene's buttons. One
// holder for the whole run: the first survives scene loads, later copies remove themselves.
#include <string>

#include "engine/core/Component.h"

class URLsManager : public eng::Component {
 public:
  static inline eng::Ref<URLsManager> instance;
  std::string gameURL;
  std::string freeGamesURL;

  void awake() override;
  void OpenGameURL();
  void OpenFreeGamesURL();
};
