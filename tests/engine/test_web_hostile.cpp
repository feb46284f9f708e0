// The engine's downloads against servers that misbehave: each transfer is timed out or capped
// quickly, fails with a readable reason logged once, and the frame loop never waits for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Simulation.h"
#include "engine/platform/Web.h"
#include "engine/platform/WebModule.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestKinds.h"

namespace {

using eng::DownloadFailure;
using eng::DownloadKind;
using eng::DownloadResult;
using test::HttpResponse;

// 100 MiB, far above what the client may read before it gives up, so an early stop is plain from
// the count of bytes sent.
constexpr size_t kFlood = size_t(100) << 20;

// Works on its own copy, so a route can be written as one expression inside the map. The change is
// a plain function pointer, which means the lambdas passed here cannot capture anything.
HttpResponse with(HttpResponse r, void (*change)(HttpResponse&)) {
  change(r);
  return r;
}

std::map<std::string, HttpResponse> hostileRoutes() {
  const std::string body(1000, 'b');
  auto redirect = [](std::string to) { return HttpResponse{302, "text/plain", "moved", {{"Location", to}}}; };
  return {
      {"/stall", with({200, "text/plain", body}, [](HttpResponse& r) { r.stallAfter = 500; })},
      {"/reset", with({200, "text/plain", body}, [](HttpResponse& r) { r.resetAfter = 500; })},
      {"/flood", with({200, "text/plain", ""}, [](HttpResponse& r) {
         r.flood = kFlood;
         r.contentLength = false;
       })},
      {"/flood-announced", with({200, "text/plain", ""}, [](HttpResponse& r) { r.flood = kFlood; })},
      {"/garbage", with({200, "", std::string("\x00\xff\xfegarbage\r\n\r\n\x13\x37", 15)}, [](HttpResponse& r) { r.raw = true; })},
      {"/huge-length", with({200, "text/plain", body}, [](HttpResponse& r) { r.lengthSays = "1000000000000000"; })},
      {"/absurd-length", with({200, "text/plain", body}, [](HttpResponse& r) { r.lengthSays = "99999999999999999999999"; })},
      {"/trickle", with({200, "text/plain", body}, [](HttpResponse& r) { r.trickleMs = 20; })},
      {"/to-file", redirect("file:///etc/passwd")},
      {"/to-gopher", redirect("gopher://127.0.0.1/1")},
      {"/to-dict", redirect("dict://127.0.0.1/d:word")},
      {"/to-data", redirect("data:text/plain,hello")},
      {"/to-scp", redirect("scp://127.0.0.1/etc/passwd")},
      {"/to-ldap", redirect("ldap://127.0.0.1/")},
  };
}

TEST(HostileServer, EveryMisbehaviourEndsQuicklyLoggedOnce) {
  // Declared before the simulation so that it outlives the transfers.
  test::HttpServer server{hostileRoutes()};
  ASSERT_TRUE(server.running());
  auto sim = std::make_unique<eng::Simulation>(test::options());
  test::LogCapture logs;
  struct Case {
    const char* path;
    std::vector<DownloadFailure> failures;  // any of these: libcurl words some of them its own way
  };
  // The two false lengths differ in kind: 1000000000000000 fits in 64 bits and can be compared
  // with the limit, while the longer one does not fit and may be rejected as a malformed answer,
  // hence its two accepted failures.
  const Case cases[] = {
      {"/stall", {DownloadFailure::timeout}},
      {"/reset", {DownloadFailure::network}},
      {"/flood", {DownloadFailure::tooLarge}},
      {"/flood-announced", {DownloadFailure::tooLarge}},
      {"/garbage", {DownloadFailure::network}},
      {"/huge-length", {DownloadFailure::tooLarge}},
      {"/absurd-length", {DownloadFailure::tooLarge, DownloadFailure::network}},
      {"/trickle", {DownloadFailure::timeout}},
      {"/to-file", {DownloadFailure::badRedirect}},
      {"/to-gopher", {DownloadFailure::badRedirect}},
      {"/to-dict", {DownloadFailure::badRedirect}},
      {"/to-data", {DownloadFailure::badRedirect}},
      {"/to-scp", {DownloadFailure::badRedirect}},
      {"/to-ldap", {DownloadFailure::badRedirect}},
  };
  std::vector<std::vector<DownloadResult>> got(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The timeout has to cover the whole transfer, since a server that keeps sending a little
    // would outlast a limit on silence alone. The size limit of 0 is not unlimited: both floods
    // must still end as too large.
    eng::web().download(server.url(cases[i].path), {0.5, 0, DownloadKind::text},
                        [&got, i](const DownloadResult& r) { got[i].push_back(r); });
  }
  // Frames go on while the transfers misbehave; each turn waits for the worker at most 2 s.
  int frames = 0;
  // One hundred turns are ample for 14 downloads, even if each turn delivers a single result.
  for (; frames < 100 && eng::web().pending() > 0; ++frames) {
    eng::web().waitForResults(2);
    sim->step();
  }
  EXPECT_EQ(eng::web().pending(), 0u) << "a transfer outlived its 0.5 s timeout by far";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.path);
    ASSERT_EQ(got[i].size(), 1u);
    const DownloadResult& r = got[i][0];
    EXPECT_FALSE(r.ok);
    // Bytes that came before the failure, such as the first half of "/stall", are not handed out.
    EXPECT_TRUE(r.body.empty());
    EXPECT_NE(std::find(c.failures.begin(), c.failures.end(), r.failure), c.failures.end()) << int(r.failure) << " " << r.error;
    // The closing colon and space keep "/flood" from also matching the line of "/flood-announced".
    const std::string line = "web: " + server.url(c.path) + ": ";
    const std::string all = logs.joined();
    const size_t at = all.find(line);
    EXPECT_NE(at, std::string::npos) << all;
    // If the line was not found at all, at + 1 wraps round to 0 and the search finds nothing
    // again, so only the check above fails.
    EXPECT_EQ(all.find(line, at + 1), std::string::npos) << "logged more than once";
  }
  // The client stopped reading long before the flood's end, and never followed a redirect.
  EXPECT_LT(server.bytesSent(), uint64_t(40) << 20);
  const std::vector<std::string> asked = server.requests();
  // Exactly one request per download: a retry or a redirect followed back to this server would
  // raise the count.
  EXPECT_EQ(asked.size(), std::size(cases));
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "/etc/passwd"), 0);
}

}  // namespace
