#pragma once
// Captures log lines and keeps them off the terminal: tests that feed bad data on purpose.
#include "engine/core/Log.h"
#include "tests/support/TestKinds.h"

namespace uitest {

struct QuietLog : test::LogCapture {
  QuietLog() { eng::log::setStderrLevel(eng::LogLevel::Off); }
  ~QuietLog() { eng::log::setStderrLevel(eng::LogLevel::Warn); }
};

}  // namespace uitest
