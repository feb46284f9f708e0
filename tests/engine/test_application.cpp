/*
 * Checks how web addresses are vetted and handed to an external opener, and how the application's
 * identifier and development flag behave. The address tests share two tables, one of accepted and
 * one of rejected addresses, which are run through urlRejection first and then through openURL. A
 * fake opener script stands in for the real command and leaves one file per run, so a test can see
 * exactly what was passed or that nothing ran. Because openers run as child processes, a test must
 * call waitForChildren before it reads those files or expects a log line about an exit status.
 */
#include "engine/platform/Application.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestKinds.h"

#include "engine/core/Log.h"

namespace {

using eng::Application;
namespace fs = std::filesystem;

using test::LogCapture;

// A stand-in for xdg-open in a private folder: each run writes its argument count and arguments,
// one per line, to its own call-PID file (runs overlap), then exits with the given status.
struct FakeOpener {
  // Both stay empty if the folder cannot be made, so each test asserts on dir before it uses
  // command.
  std::string dir, command;
  explicit FakeOpener(int exitStatus = 0) {
    std::string tmpl = ::testing::TempDir() + "tidemaw-open-XXXXXX";
    // mkdtemp writes the chosen name over the XXXXXX in place, which is why it gets the string's
    // own buffer and why tmpl is the real folder name afterwards.
    if (!mkdtemp(tmpl.data())) return;
    dir = tmpl;
    command = dir + "/fake-open";
    // The single quote closes before $$ so that the shell expands it to its own process id. The
    // stream is a temporary, closed at the end of this statement; a script still open for writing
    // could not be executed.
    std::ofstream(command) << "#!/bin/sh\n"
                           << "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
                           << dir << "/call-'$$\nexit " << exitStatus << "\n";
    // A new file has no execute permission, and without it the opener could not be started at all.
    fs::permissions(command, fs::perms::owner_all);
  }
  ~FakeOpener() {
    std::error_code ignored;
    // The error_code form reports a failed removal through its argument, where the plain form
    // would throw out of a destructor.
    if (!dir.empty()) fs::remove_all(dir, ignored);
  }
  // Each call as its list of arguments.
  std::vector<std::vector<std::string>> read() const {
    std::vector<std::vector<std::string>> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
      // The opener script lives in the same folder and must not be counted as a call.
      if (entry.path().filename().string().rfind("call-", 0) != 0) continue;
      std::ifstream in(entry.path());
      std::string line;
      auto& call = out.emplace_back();
      if (!std::getline(in, line)) continue;
      // The leading count tells a missing argument from an empty one. Arguments are read line by
      // line, so one holding a newline would come back cut; the accepted addresses have none.
      for (int n = std::stoi(line); n > 0 && std::getline(in, line); --n) call.push_back(line);
    }
    return out;
  }
};

// With WNOHANG, waitpid gives 0 while a child is still running and a pid when it has just reaped
// one, so only -1 with ECHILD means that none is left.
bool noChildrenLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

const std::vector<std::string> kAccepted = {
    "https://example.com",
    "HTTP://Example.com/path?q=1#top",
    "hTtPs://example.com",
    "https://user:pw@example.com:8080/x",
    "https://example.com/a;b&c=$(id)${IFS}&d='q'\"e\"`id`|x>y<z\\w",
    "https://example.com/%20spaces%20encoded%0Aand%09tabs",
    "https://example.com/" + std::string(Application::kMaxURLLength - 20, 'a'),
};

struct Rejected { std::string url, reason; };
// Each reason is a fragment to be found in the full message. The address with an embedded NUL is
// given its length, 20 + 1 + 6 = 27, because a plain literal would stop at the NUL and become an
// acceptable address.
const std::vector<Rejected> kRejected = {
    {"", "empty address"},
    {"file:///etc/passwd", "scheme 'file' is not allowed"},
    {"javascript:alert(1)", "scheme 'javascript' is not allowed"},
    {"ftp://example.com/f", "scheme 'ftp' is not allowed"},
    {"ssh://example.com", "scheme 'ssh' is not allowed"},
    {"--help", "has no scheme"},
    {"example.com", "has no scheme"},
    {"https:example.com", "missing '//'"},
    {"https://", "empty host"},
    {"https:///etc/passwd", "empty host"},
    {"https://user@/x", "empty host"},
    {"http://:80/", "empty host"},
    {"https://example.com/a b", "whitespace"},
    {"https://example.com/\n--help", "control character"},
    {"https://example.com\t", "control character"},
    {"https://example.com/\x7f", "control character"},
    {std::string("https://example.com/\0--help", 27), "control character"},
    {"https://ex\xc3\xa4mple.com", "non-ASCII"},
    {"https://example.com/\xe2\x80\xa8", "non-ASCII"},
    {"https://example.com/" + std::string(Application::kMaxURLLength - 19, 'a'), "longer than 2048"},
};

TEST(ApplicationURL, ValidationTable) {
  for (const auto& url : kAccepted) {
    EXPECT_EQ(Application::urlRejection(url), std::nullopt) << url;
  }
  for (const auto& r : kRejected) {
    const auto why = Application::urlRejection(r.url);
    // Has to be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(why) << r.url;
    EXPECT_NE(why->find(r.reason), std::string::npos) << r.url << " gave: " << *why;
  }
}

TEST(ApplicationURL, OpenerGetsTheAddressAsItsOneArgument) {
  FakeOpener opener;
  ASSERT_FALSE(opener.dir.empty());
  Application app;
  app.setOpenCommand(opener.command);
  for (const auto& url : kAccepted) EXPECT_TRUE(app.openURL(url)) << url;
  // The openers write their files in the background, so reading before they have all finished
  // could miss some.
  app.waitForChildren();
  EXPECT_TRUE(noChildrenLeft());

  auto calls = opener.read();
  ASSERT_EQ(calls.size(), kAccepted.size());
  // Children may finish in any order; match calls to addresses as sets.
  std::sort(calls.begin(), calls.end());
  std::vector<std::vector<std::string>> expected;
  // One element per call: an address split on a space or semicolon, or joined by an extra option,
  // would make the lists differ.
  for (const auto& url : kAccepted) expected.push_back({url});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(calls, expected);
}

TEST(ApplicationURL, RefusedAddressesNeverStartTheOpener) {
  FakeOpener opener;
  ASSERT_FALSE(opener.dir.empty());
  LogCapture log;
  Application app;
  app.setOpenCommand(opener.command);
  for (const auto& r : kRejected) {
    // Cleared for each address so that exactly one line can be demanded per refusal.
    log.clear();
    EXPECT_FALSE(app.openURL(r.url)) << r.url;
    ASSERT_EQ(log.lines().size(), 1u) << r.url;
    EXPECT_NE(log.lines()[0].find("refused"), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(r.reason), std::string::npos) << log.lines()[0];
    // The rows with newlines, NUL, DEL and UTF-8 bytes give this loop its force: a message echoing
    // such an address raw would fail here.
    for (unsigned char c : log.lines()[0]) ASSERT_TRUE(c >= 0x20 && c < 0x7f) << "log line stays printable";
  }
  app.waitForChildren();
  EXPECT_TRUE(opener.read().empty());
}

// An opener can fail in two ways. One that cannot be started makes openURL return false at once;
// one that starts and then exits with 3 still counts as opened, and its status is logged once it
// has been reaped.
TEST(ApplicationURL, OpenerFailuresAreLogged) {
  FakeOpener failing(3);
  ASSERT_FALSE(failing.dir.empty());
  LogCapture log;
  Application app;

  app.setOpenCommand(failing.dir + "/no-such-opener");
  EXPECT_FALSE(app.openURL("https://example.com"));
  EXPECT_TRUE(log.has("cannot start '" + failing.dir + "/no-such-opener'"));

  app.setOpenCommand(failing.command);
  EXPECT_TRUE(app.openURL("https://example.com"));
  app.waitForChildren();
  EXPECT_TRUE(log.has("exited with status 3"));
}

// Waits until some child has exited but leaves it unreaped, so the test can see who reaps it.
// The test process has no other children: gtest runs one test at a time, ctest one per process.
pid_t waitForExitedChild() {
  siginfo_t info{};
  // Without WNOHANG this blocks until a child exits; it yields -1 if there is no child to wait
  // for.
  if (waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) != 0) return -1;
  return info.si_pid;
}

TEST(ApplicationURL, FinishedOpenersAreReapedWithoutWaiting) {
  FakeOpener opener;
  ASSERT_FALSE(opener.dir.empty());
  {
    Application app;
    app.setOpenCommand(opener.command);
    ASSERT_TRUE(app.openURL("https://example.com/1"));
    const pid_t first = waitForExitedChild();
    ASSERT_GT(first, 0);
    ASSERT_TRUE(app.openURL("https://example.com/2"));  // reaps the first on the way
    // A child that was still unreaped would give back its own pid here; -1 shows that the second
    // openURL had already collected it.
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), -1);

    const pid_t second = waitForExitedChild();
    ASSERT_GT(second, 0);
    EXPECT_NE(second, first);
  }  // the destructor reaps the second
  EXPECT_TRUE(noChildrenLeft());
}

TEST(Application, IdentifierAndCompany) {
  Application app;
  EXPECT_EQ(app.identifier(), "com.tidemawgames.tidemaw");
  EXPECT_EQ(app.companyName(), "tidemawgames");
  struct Case { const char* id; const char* company; };
  // The company is the middle part of an identifier with at least three: "org.acme.game.demo"
  // gives "acme", while "com.acme" has too few parts and "com..game" has an empty one.
  const Case cases[] = {
      {"org.acme.game", "acme"}, {"org.acme.game.demo", "acme"}, {"com.acme", ""},
      {"tidemaw", ""}, {"", ""}, {"com..game", ""},
  };
  for (const Case& c : cases) {
    app.setIdentifier(c.id);
    EXPECT_EQ(app.identifier(), c.id);
    EXPECT_EQ(app.companyName(), c.company) << c.id;
  }
}

TEST(Application, DevelopmentFlagFollowsTheBuildAndCanBeSet) {
#ifdef TIDEMAW_DEVELOPMENT
  const bool built = TIDEMAW_DEVELOPMENT != 0;
#else
  // A build that does not define the macro is expected to count as a development build.
  const bool built = true;
#endif
  Application app;
  EXPECT_EQ(app.isDevelopmentBuild(), built);
  app.setDevelopmentBuild(!built);
  EXPECT_EQ(app.isDevelopmentBuild(), !built);
}

}  // namespace
