#pragma once
// Downloads by address; results come back on the main thread, in the frame loop. Only http
// and https, also after redirects; every download has a timeout and a size cap, and every
// failure is a result, never an exception. The bookkeeping (ids, owners, caps, order of
// delivery) is Web.cpp's; the transport is one file a build: WebCurl.cpp on the desktop
// (libcurl's multi interface on one worker thread, so several transfers run at once) and
// engine/browser/WebFetch.cpp in the browser (its fetch).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Component;

enum class DownloadKind { text, image };

struct DownloadOptions {
  double timeoutSeconds = 10;  // the whole transfer, connection and redirects included
  size_t maxBytes = 0;         // 0: the kind's default (defaultMaxBytes)
  DownloadKind kind = DownloadKind::text;
};

// Why a download failed; `none` when it did not.
enum class DownloadFailure {
  none,
  badAddress,   // refused before any network use
  timeout,
  tooLarge,     // the body passed maxBytes (announced or counted)
  httpStatus,   // the server answered with something other than 2xx
  badRedirect,  // redirected to a scheme other than http/https, or too many times
  network,      // name lookup, connection, TLS, a broken transfer
};

struct DownloadResult {
  uint64_t id = 0;
  bool ok = false;
  int httpStatus = 0;  // 0 when no answer came
  DownloadFailure failure = DownloadFailure::none;
  std::string error;        // one readable line; empty when ok
  std::string body;         // the raw bytes; empty unless ok
  std::string contentType;  // as the server sent it, e.g. "image/png"; may be empty
  std::string url;          // the address asked for

  static DownloadResult failed(uint64_t id, std::string url, DownloadFailure why, std::string error, int status = 0);
};

class Web {
 public:
  using Callback = std::function<void(const DownloadResult&)>;

  static constexpr size_t kTextMaxBytes = size_t(1) << 20;   // 1 MiB
  static constexpr size_t kImageMaxBytes = size_t(8) << 20;  // 8 MiB
  static constexpr size_t kHardMaxBytes = size_t(64) << 20;  // bodies are held in memory
  static constexpr double kMaxTimeoutSeconds = 300;
  static constexpr int kMaxRedirects = 5;

  Web();
  // Stops the worker, aborting transfers in flight; undelivered results are dropped.
  ~Web();
  Web(const Web&) = delete;
  Web& operator=(const Web&) = delete;

  static size_t defaultMaxBytes(DownloadKind kind) {
    return kind == DownloadKind::image ? kImageMaxBytes : kTextMaxBytes;
  }
  // Why the address may not be fetched (the same rule as Application::openURL), or nothing.
  static std::optional<std::string> urlRejection(std::string_view url);

  // Starts a download; onDone runs once on the main thread from deliver(), never from inside
  // this call, also for a refused address. A timeout outside (0, kMaxTimeoutSeconds] or a cap
  // above kHardMaxBytes is logged and replaced. Returns the id (never 0) for cancel().
  uint64_t download(std::string url, DownloadOptions options, Callback onDone);
  // The same, but onDone is dropped (and the transfer aborted) once owner is destroyed.
  uint64_t download(std::string url, DownloadOptions options, Component* owner, Callback onDone);
  // onDone will not run; an unfinished transfer is aborted. False for an unknown or
  // already delivered id.
  bool cancel(uint64_t id);

  // Main thread, once a frame (the web module's beginFrame): runs the callbacks of the
  // downloads that finished since, in the order they were started. Logs each failure.
  void deliver();

  // Offline, every new download fails (network, "offline") at the next deliver() without
  // touching the network: for reproducible headless runs.
  void setOffline(bool offline) { offline_ = offline; }
  bool offline() const { return offline_; }

  // Downloads started and not yet delivered or cancelled.
  size_t pending() const;
  // Blocks until a finished download awaits deliver() or none is in flight, for at most
  // maxSeconds; true when one awaits. For tests and tools that must wait on the network
  // without spinning; the frame loop never calls it.
  bool waitForResults(double maxSeconds);

 private:
  struct Request;  // main thread's record of a download
  struct Worker;   // the transport's state
  struct WorkerDeleter {
    void operator()(Worker* w) const;  // stops the transport, aborting transfers in flight
  };
  static std::unique_ptr<Worker, WorkerDeleter> makeWorker();  // null: the transport cannot run

  uint64_t start(std::string url, DownloadOptions options, Component* owner, bool owned, Callback onDone);
  void cancelOrphans();

  // The transport, defined by its file (with makeWorker, the deleter and waitForResults).
  // Options reach it checked and capped.
  bool transportReady() const;  // false: every download fails at once
  void transportStart(uint64_t id, std::string url, const DownloadOptions& options);
  void transportCancel(uint64_t id);  // no result follows; unknown or finished ids are ignored
  void transportCollect(std::vector<DownloadResult>& out);  // appends what finished since

  std::vector<Request> requests_;      // in start order (ids grow)
  std::vector<DownloadResult> early_;  // failed before reaching the worker
  uint64_t nextId_ = 1;
  bool offline_ = false;
  std::unique_ptr<Worker, WorkerDeleter> worker_;
};

}  // namespace eng
