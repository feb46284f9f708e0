#pragma once
#include "engine/core/Component.h"

// Downloads a text when it starts and shows the outcome in its fields.
class ExampleWebFetch : public eng::Component {
 public:
  std::string url;
  float timeout = 5;
  std::string status = "waiting";
  std::string firstLine;
  int bytes = 0;

  void start() override;
};
