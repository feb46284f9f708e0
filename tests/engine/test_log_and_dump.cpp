// What outside text does to the log and the dump: a line quoting it is capped and escaped, and
// a text field holding bytes that are not UTF-8 does not stop the state dump.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Dump.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "tests/support/TestKinds.h"

TEST(Log, QuotedTextIsCappedAndEscaped) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"plain text passes", "unknown key \"colour\"", "unknown key \"colour\""},
      {"UTF-8 passes", "Zividav \xc3\xa9t\xc3\xa9", "Zividav \xc3\xa9t\xc3\xa9"},
      {"bytes that are not UTF-8", "a\xff\xfe" "b", "a\\xff\\xfeb"},
      {"a truncated sequence", "caf\xc3", "caf\\xc3"},
      {"control bytes and a forged second line", "x\ntidemaw error: fake\x1b[2J", "x\\x0atidemaw error: fake\\x1b[2J"},
      {"a long text is cut", std::string(300, 'k'), std::string(200, 'k') + "... (100 more bytes)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eng::log::printable(c.text), c.expected) << c.name;
  }
}

TEST(Log, ALineIsCappedAndCleanedBeforeItIsWritten) {
  test::LogCapture log;
  eng::log::warn("huge: " + std::string(10u << 20, 'x') + "\xff");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_LE(log.lines()[0].size(), eng::log::kMaxLineBytes + 40);
  EXPECT_NE(log.lines()[0].find("more bytes)"), std::string::npos);
  eng::log::warn("bad byte \xff here");
  EXPECT_EQ(log.lines()[1], "bad byte \\xff here");
}

TEST(Dump, TextThatIsNotUtf8IsReplacedNotFatal) {
  test::TempDir dir;
  dir.write("scenes/one.json", R"({ "objects": [ { "name": "A", "components": [ { "type": "TAllFields" } ] } ] })");
  eng::SimulationOptions o = test::options();
  o.content = dir.path();
  eng::Simulation sim(o);
  ASSERT_TRUE(sim.load("one"));
  // As a downloaded body would put it there.
  sim.component<test::TAllFields>("A")->s = std::string("ok \xff\xfe end");
  std::string text;
  ASSERT_NO_THROW(text = eng::dumpText(sim.dump()));
  EXPECT_NE(text.find("ok \xef\xbf\xbd\xef\xbf\xbd end"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
}
