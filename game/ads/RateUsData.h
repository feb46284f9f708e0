#pragma once
// This game's store identifiers and feedback address, read by the rate dialog.
#include <string>

#include "engine/core/Component.h"

class RateUsData : public eng::Component {
 public:
  std::string iD_iOS;
  std::string Bundle_ID_Android;
  std::string E_Mail;

  const std::string& Get_iD_iOS() const { return iD_iOS; }
  const std::string& Get_Bundle_ID_Android() const { return Bundle_ID_Android; }
  const std::string& Get_E_Mail() const { return E_Mail; }
};
