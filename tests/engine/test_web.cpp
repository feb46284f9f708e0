/*
 * Runs the engine's downloads against a local HTTP server and checks what each callback gets,
 * when, and on which thread. A call to download() only starts the work; the result waits until a
 * simulation step hands it to the callback on the main thread. Tests therefore start downloads,
 * wait for the worker, step frames and only then look at what the callbacks stored. The fixture
 * gives each test its own server, simulation and log capture, and settle() repeats the wait and
 * step until nothing is pending. Refused and offline requests take the same way through a step,
 * but need no wait.
 */
#include "engine/platform/Web.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Simulation.h"
#include "engine/platform/WebModule.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestKinds.h"

namespace {

using eng::DownloadFailure;
using eng::DownloadKind;
using eng::DownloadOptions;
using eng::DownloadResult;
using test::HttpResponse;

// Mixed line ends: any newline translation on the way would change the body and fail the exact
// comparison.
const std::string kText = "first;line\r\nsecond,line\n";
// Bytes a text reader would mangle: a NUL, high bytes, a lone CR.
const std::string kPicture = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\x00", 18);
// Four times the 1024 byte cap used below, and also exactly the cap of the row that must still
// succeed.
const std::string kBig(4096, 'x');

std::map<std::string, HttpResponse> routes() {
  // Without an announced length the size limit can be noticed only by counting bytes as they
  // arrive, a different path from the one a length header allows.
  HttpResponse bigUnannounced{200, "text/plain", kBig};
  bigUnannounced.contentLength = false;
  HttpResponse silent;
  silent.silent = true;
  // The target may be relative, as in "/text", which the client has to resolve against the
  // server's address. "/loop" names itself, so only a limit on the number of hops ends it.
  auto redirect = [](std::string to) { return HttpResponse{302, "text/plain", "moved", {{"Location", to}}}; };
  return {
      {"/text", {200, "text/plain; charset=utf-8", kText}},
      {"/picture", {200, "image/png", kPicture}},
      {"/missing", {404, "text/html", "<h1>gone</h1>"}},
      {"/slow", silent},
      {"/big", {200, "text/plain", kBig}},
      {"/big-unannounced", bigUnannounced},
      {"/to-text", redirect("/text")},
      {"/to-ftp", redirect("ftp://127.0.0.1/text")},
      {"/to-file", redirect("file:///etc/passwd")},
      {"/loop", redirect("/loop")},
  };
}

// Aborts the run if a step that must end quickly does not: a hang becomes a loud failure.
class Watchdog {
 public:
  explicit Watchdog(const char* what, double seconds) {
    thread_ = std::thread([this, what, seconds] {
      std::unique_lock lock(mutex_);
      // The predicate covers early wakeups and a flag set before the wait began; the result is
      // false only if the time ran out with the flag still unset.
      if (!cv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return over_; })) {
        std::fprintf(stderr, "test_web: %s did not finish within %g s\n", what, seconds);
        // The main thread is the one that hangs, so an ordinary test failure would never be
        // reported.
        std::abort();
      }
    });
  }
  ~Watchdog() {
    {
      // The flag changes under the lock so that the notification cannot fall between the thread's
      // check and its sleep. If it did, join() would block until the full time had passed.
      std::lock_guard lock(mutex_);
      over_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool over_ = false;
  // Started in the constructor's body, when the mutex, condition and flag it uses already exist.
  std::thread thread_;
};

class WebTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the simulation and its transfers go before the
  // server they talk to.
  test::HttpServer server{routes()};
  std::unique_ptr<eng::Simulation> sim = std::make_unique<eng::Simulation>(test::options());
  test::LogCapture logs;

  // A fatal failure here keeps the test body from running against a server that is not there.
  void SetUp() override { ASSERT_TRUE(server.running()); }
  eng::Web& web() { return eng::web(); }

  // Steps frames until every download is delivered or dropped. Each turn waits (bounded) for
  // the worker to finish something, so the loop ends after about one turn per download.
  bool settle() {
    // Forty turns leave room for the largest test, whose 11 downloads may finish one per turn.
    for (int turn = 0; turn < 40 && web().pending() > 0; ++turn) {
      web().waitForResults(10);
      sim->step();
    }
    return web().pending() == 0;
  }
};

struct Outcome {
  const char* path;
  DownloadOptions options;
  bool ok;
  int status;
  DownloadFailure failure;
  std::string body;
  std::string contentType;
};

TEST_F(WebTest, EachOutcomeIsDeliveredOnceOnTheMainThreadInAFrame) {
  // The fields are the timeout in seconds, the size limit in bytes and the kind. A limit of 0
  // leaves the choice to the engine.
  const DownloadOptions text{5, 0, DownloadKind::text};
  const DownloadOptions capped{5, 1024, DownloadKind::text};
  const std::vector<Outcome> cases = {
      {"/text", text, true, 200, DownloadFailure::none, kText, "text/plain; charset=utf-8"},
      {"/picture", {5, 0, DownloadKind::image}, true, 200, DownloadFailure::none, kPicture, "image/png"},
      {"/missing", text, false, 404, DownloadFailure::httpStatus, "", ""},
      {"/slow", {0.3, 0, DownloadKind::text}, false, 0, DownloadFailure::timeout, "", ""},
      {"/big", capped, false, 200, DownloadFailure::tooLarge, "", ""},
      {"/big-unannounced", capped, false, 200, DownloadFailure::tooLarge, "", ""},
      {"/big-unannounced", {5, kBig.size(), DownloadKind::text}, true, 200, DownloadFailure::none, kBig, "text/plain"},
      {"/to-text", text, true, 200, DownloadFailure::none, kText, "text/plain; charset=utf-8"},
      {"/to-ftp", text, false, 302, DownloadFailure::badRedirect, "", ""},
      {"/to-file", text, false, 302, DownloadFailure::badRedirect, "", ""},
      {"/loop", text, false, 302, DownloadFailure::badRedirect, "", ""},
  };

  const auto mainThread = std::this_thread::get_id();
  // One list per case, so a second delivery shows up as a size of 2 instead of overwriting the
  // first.
  std::vector<std::vector<DownloadResult>> got(cases.size());
  std::vector<uint64_t> ids;
  bool offThread = false;
  for (size_t i = 0; i < cases.size(); ++i) {
    ids.push_back(web().download(server.url(cases[i].path), cases[i].options, [&, i](const DownloadResult& r) {
      // Latches: one call on a wrong thread is enough, and later good calls cannot clear it.
      offThread = offThread || std::this_thread::get_id() != mainThread;
      got[i].push_back(r);
    }));
  }
  // Finished transfers wait for the frame loop.
  ASSERT_TRUE(web().waitForResults(10));
  // At least one transfer is done by now, but no frame has been stepped since the downloads
  // started.
  for (const auto& g : got) EXPECT_TRUE(g.empty());

  ASSERT_TRUE(settle());
  EXPECT_FALSE(offThread);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Outcome& c = cases[i];
    SCOPED_TRACE(c.path);
    ASSERT_EQ(got[i].size(), 1u);
    const DownloadResult& r = got[i][0];
    EXPECT_EQ(r.id, ids[i]);
    // The address is the one asked for, even after a redirect: "/to-text" is not reported as
    // "/text".
    EXPECT_EQ(r.url, server.url(c.path));
    EXPECT_EQ(r.ok, c.ok) << r.error;
    EXPECT_EQ(r.failure, c.failure) << r.error;
    EXPECT_EQ(r.httpStatus, c.status);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.error.empty(), c.ok);
    if (c.ok) {
      EXPECT_EQ(r.contentType, c.contentType);
    }
  }
  // A refused redirect is never followed.
  for (const auto& path : server.requests()) EXPECT_NE(path, "/etc/passwd");
  EXPECT_NE(logs.joined().find("web: " + server.url("/missing") + ": HTTP status 404"), std::string::npos);
}

TEST_F(WebTest, RefusedDownloadsFailBeforeAnyNetworkUse) {
  const std::string port = std::to_string(server.port());
  // An empty address, schemes that are refused or absent, white space and control characters,
  // excess length and an empty host. The long one exceeds the limit by the length of the server's
  // own prefix.
  const std::vector<std::string> addresses = {
      "",
      "ftp://127.0.0.1:" + port + "/text",
      "file:///etc/passwd",
      "127.0.0.1:" + port + "/text",
      "javascript:alert(1)",
      server.url("/te xt"),
      server.url("/text\n"),
      server.url("/text\t"),
      server.url("/") + std::string(eng::Application::kMaxURLLength, 'a'),
      "http:///text",
  };
  std::vector<DownloadResult> got;
  for (const auto& a : addresses) web().download(a, {}, [&](const DownloadResult& r) { got.push_back(r); });
  // Set only after the loop, so that the addresses above fail for what they are, while the good
  // one below fails as a network error.
  web().setOffline(true);
  web().download(server.url("/text"), {}, [&](const DownloadResult& r) { got.push_back(r); });
  EXPECT_TRUE(got.empty());  // never from inside download()
  sim->step();
  ASSERT_EQ(got.size(), addresses.size() + 1);
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(got[i].ok);
    // Relies on results coming in the order of the requests, with the offline one last.
    EXPECT_EQ(got[i].failure, i < addresses.size() ? DownloadFailure::badAddress : DownloadFailure::network);
    EXPECT_EQ(got[i].httpStatus, 0);
  }
  EXPECT_EQ(web().pending(), 0u);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_NE(logs.joined().find("address refused: scheme 'ftp' is not allowed"), std::string::npos);
  EXPECT_NE(logs.joined().find("/text\\x0a"), std::string::npos);  // control characters escaped
}

TEST_F(WebTest, CancelledAndOrphanedDownloadsAreNeverCalledBack) {
  int cancelledCalls = 0, orphanCalls = 0, liveCalls = 0;
  const uint64_t cancelled = web().download(server.url("/text"), {}, [&](const DownloadResult&) { ++cancelledCalls; });
  EXPECT_TRUE(web().cancel(cancelled));
  // The first cancel removed the download, so its id is no longer known.
  EXPECT_FALSE(web().cancel(cancelled));

  eng::GameObject* doomed = sim->scene().createObject("Doomed");
  auto* owner = doomed->addComponent<test::TProbe>();
  web().download(server.url("/text"), {}, owner, [&](const DownloadResult&) { ++orphanCalls; });
  // This one is still in flight when its owner goes, while the short text may already have
  // finished and be waiting for a frame.
  web().download(server.url("/slow"), {10, 0, DownloadKind::text}, owner, [&](const DownloadResult&) { ++orphanCalls; });
  auto* keeper = sim->scene().createObject("Keeper")->addComponent<test::TProbe>();
  // A live owner beside the destroyed one shows that only the orphans are dropped; adding r.ok
  // counts successful calls alone.
  web().download(server.url("/text"), {}, keeper, [&](const DownloadResult& r) { liveCalls += r.ok; });

  // Gone before any frame could hand a result out, however fast the transfers are: a destroy
  // left to land at the end of the next frame raced the first frame's delivery (on a busy
  // machine the orphan's text was already there, and its live owner was rightly called).
  sim->scene().destroy(doomed);
  sim->scene().flushDestroyed();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the fast ones finish first
  ASSERT_TRUE(settle());
  EXPECT_EQ(cancelledCalls, 0);
  EXPECT_EQ(orphanCalls, 0);
  EXPECT_EQ(liveCalls, 1);
  EXPECT_FALSE(web().cancel(0));
}

TEST_F(WebTest, BadOptionsAreLoggedAndReplaced) {
  std::vector<DownloadResult> got;
  // Neither bad value makes the download fail: the negative timeout becomes the default and 2^40
  // bytes is cut to the hard maximum.
  web().download(server.url("/text"), {-1, size_t(1) << 40, DownloadKind::text},
                 [&](const DownloadResult& r) { got.push_back(r); });
  ASSERT_TRUE(settle());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].ok) << got[0].error;
  EXPECT_NE(logs.joined().find("using 10 s"), std::string::npos);
  EXPECT_NE(logs.joined().find("lowered to " + std::to_string(eng::Web::kHardMaxBytes)), std::string::npos);
}

TEST_F(WebTest, AThrowingCallbackIsLoggedAndTheRestStillRun) {
  web().setOffline(true);  // failures are results too, and need no network
  int later = 0;
  // Queued before the counting callback and delivered in the same step, so an exception that
  // escaped would leave the counter at 0.
  web().download(server.url("/text"), {}, [](const DownloadResult&) { throw std::runtime_error("boom"); });
  web().download(server.url("/text"), {}, [&](const DownloadResult&) { ++later; });
  sim->step();
  EXPECT_EQ(later, 1);
  EXPECT_NE(logs.joined().find("web: callback for " + server.url("/text") + " failed: boom"), std::string::npos);
}

TEST_F(WebTest, ShutdownAbortsTransfersInFlight) {
  int calls = 0;
  web().download(server.url("/slow"), {60, 0, DownloadKind::text}, [&](const DownloadResult&) { ++calls; });
  // Without this wait the shutdown could come before the transfer had reached the server, and
  // nothing in flight would be tested.
  ASSERT_TRUE(server.waitForRequest("/slow", 10));
  sim->step();
  // 20 s is well below the transfer's own 60 s, so a shutdown that merely waits for the timeout is
  // caught.
  Watchdog guard("shutting down with a 60 s transfer in flight", 20);
  sim.reset();
  // An aborted download is dropped, not delivered as a failure.
  EXPECT_EQ(calls, 0);
}

}  // namespace
