// The desktop's transport for eng::Web: libcurl's multi interface on one worker thread.
#include "engine/platform/Web.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>

#include <curl/curl.h>

#include "engine/core/Log.h"

#ifndef TIDEMAW_VERSION
#define TIDEMAW_VERSION "0"
#endif

namespace eng {

namespace {

// What the worker needs of a download.
struct Job {
  uint64_t id;
  std::string url;
  long timeoutMs;
  size_t maxBytes;
  double timeoutSeconds;
};

std::string secondsText(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g s", s);
  return buf;
}

// curl_global_init is not to be raced and costs an OpenSSL start-up: once per process, from
// the first Web (made on the main thread by the engine). Never cleaned up: a later engine in
// the same process (tests) would have to start OpenSSL again.
bool curlReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

// Loopback never goes through a proxy, whatever the environment says; the user's own
// no_proxy list is kept (setting CURLOPT_NOPROXY replaces it).
std::string noProxyList() {
  std::string list = "localhost,127.0.0.1,::1";
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    if (const char* v = std::getenv(name); v && *v) return std::string(v) + "," + list;
  }
  return list;
}

}  // namespace

// ---- the worker ----

struct Web::Worker {
  struct Transfer {
    Job job;
    CURL* easy = nullptr;
    std::string body;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};
  };

  CURLM* multi = nullptr;
  std::string noProxy = noProxyList();
  std::string userAgent = std::string("tidemaw/") + TIDEMAW_VERSION;

  std::mutex mutex;
  std::condition_variable finished;  // a result was queued or a job dropped
  std::vector<Job> incoming;
  std::vector<uint64_t> cancels;
  std::vector<DownloadResult> done;
  size_t inFlight = 0;  // handed over, neither finished nor cancelled
  bool stop = false;
  std::thread thread;

  Worker() {
    multi = curl_multi_init();
    if (!multi) return;
    // The thread takes every signal blocked: SIGPIPE from a closed socket then only fails
    // the write, and the game's own handlers stay on the main thread.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
      thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      // No thread: running() is false and the Web reports that downloads cannot start.
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }

  ~Worker() {
    if (thread.joinable()) {
      {
        std::lock_guard lock(mutex);
        stop = true;
      }
      curl_multi_wakeup(multi);
      thread.join();
    }
    if (multi) curl_multi_cleanup(multi);
  }

  bool running() const { return thread.joinable(); }

  void submit(Job job) {
    {
      std::lock_guard lock(mutex);
      incoming.push_back(std::move(job));
      ++inFlight;
    }
    curl_multi_wakeup(multi);
  }

  void cancel(uint64_t id) {
    {
      std::lock_guard lock(mutex);
      cancels.push_back(id);
    }
    curl_multi_wakeup(multi);
  }

  static size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // MAXFILESIZE only sees an announced length; a chunked or unannounced body is capped here.
    if (n > t->job.maxBytes - t->body.size()) {
      t->tooLarge = true;
      return 0;  // anything but n aborts the transfer
    }
    t->body.append(data, n);
    return n;
  }

  bool begin(Transfer& t) {
    CURL* e = t.easy = curl_easy_init();
    if (!e) return false;
    const Job& j = t.job;
    bool ok = true;
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(e, option, value) == CURLE_OK; };
    set(CURLOPT_URL, j.url.c_str());
    set(CURLOPT_PRIVATE, static_cast<void*>(&t));
    set(CURLOPT_ERRORBUFFER, t.errorText);
    set(CURLOPT_NOSIGNAL, 1L);  // no SIGALRM for timeouts: we are not the main thread
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, long(kMaxRedirects));
    set(CURLOPT_TIMEOUT_MS, j.timeoutMs);
    set(CURLOPT_CONNECTTIMEOUT_MS, j.timeoutMs);
    set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(j.maxBytes));
    set(CURLOPT_WRITEFUNCTION, &Worker::onBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&t));
    set(CURLOPT_ACCEPT_ENCODING, "");  // any encoding curl decodes; the cap counts decoded bytes
    set(CURLOPT_USERAGENT, userAgent.c_str());
    set(CURLOPT_NOPROXY, noProxy.c_str());
    // Removing a handle mid name-lookup would otherwise wait for the resolver thread.
    set(CURLOPT_QUICK_EXIT, 1L);
    return ok && curl_multi_add_handle(multi, e) == CURLM_OK;
  }

  static DownloadResult finish(Transfer& t, CURLcode code) {
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    const char* type = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &type);
    const Job& j = t.job;
    const std::string detail = t.errorText[0] ? t.errorText : curl_easy_strerror(code);
    const int httpStatus = int(status);

    if (code == CURLE_OK) {
      if (status < 200 || status > 299) {
        return DownloadResult::failed(j.id, j.url, DownloadFailure::httpStatus, "HTTP status " + std::to_string(status), httpStatus);
      }
      DownloadResult r;
      r.id = j.id;
      r.url = j.url;
      r.ok = true;
      r.httpStatus = httpStatus;
      r.body = std::move(t.body);
      if (type) r.contentType = type;
      return r;
    }
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      return DownloadResult::failed(j.id, j.url, DownloadFailure::tooLarge,
                    "body larger than " + std::to_string(j.maxBytes) + " bytes", httpStatus);
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
      return DownloadResult::failed(j.id, j.url, DownloadFailure::timeout, "timed out after " + secondsText(j.timeoutSeconds), httpStatus);
    }
    // The first address was checked before, so a refused scheme comes from a redirect; curl
    // says the same of an answer that is not HTTP at all (garbage), which is no redirect.
    if (code == CURLE_UNSUPPORTED_PROTOCOL && httpStatus >= 300 && httpStatus < 400) {
      return DownloadResult::failed(j.id, j.url, DownloadFailure::badRedirect,
                    "redirect refused (http and https only): " + detail, httpStatus);
    }
    if (code == CURLE_TOO_MANY_REDIRECTS) {
      return DownloadResult::failed(j.id, j.url, DownloadFailure::badRedirect,
                    "more than " + std::to_string(kMaxRedirects) + " redirects", httpStatus);
    }
    return DownloadResult::failed(j.id, j.url, DownloadFailure::network, detail, httpStatus);
  }

  void queue(DownloadResult r) {
    {
      std::lock_guard lock(mutex);
      done.push_back(std::move(r));
      --inFlight;
    }
    finished.notify_all();
  }

  void drop(std::unique_ptr<Transfer>& t) {
    if (t->easy) {
      curl_multi_remove_handle(multi, t->easy);
      curl_easy_cleanup(t->easy);
    }
    t.reset();
  }

  void run() {
    std::vector<std::unique_ptr<Transfer>> active;
    std::vector<Job> jobs;
    std::vector<uint64_t> dropped;
    for (;;) {
      {
        std::lock_guard lock(mutex);
        if (stop) break;
        jobs.swap(incoming);
        dropped.swap(cancels);
      }
      for (Job& job : jobs) {
        auto t = std::make_unique<Transfer>();
        t->job = std::move(job);
        if (begin(*t)) {
          active.push_back(std::move(t));
        } else {
          DownloadResult r = DownloadResult::failed(t->job.id, t->job.url, DownloadFailure::network, "libcurl refused the transfer");
          drop(t);
          queue(std::move(r));
        }
      }
      jobs.clear();
      for (uint64_t id : dropped) {
        auto it = std::find_if(active.begin(), active.end(), [&](const auto& t) { return t->job.id == id; });
        if (it == active.end()) continue;  // already finished: the main thread drops the result
        drop(*it);
        active.erase(it);
        {
          std::lock_guard lock(mutex);
          --inFlight;
        }
        finished.notify_all();
      }
      dropped.clear();

      int stillRunning = 0;
      curl_multi_perform(multi, &stillRunning);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = std::find_if(active.begin(), active.end(), [&](const auto& t) { return t->easy == msg->easy_handle; });
        if (it == active.end()) continue;
        const CURLcode code = msg->data.result;  // msg is invalid once its handle is removed
        DownloadResult r = finish(**it, code);
        drop(*it);
        active.erase(it);
        queue(std::move(r));
      }
      // Returns on socket activity, curl's own timers (timeouts) or curl_multi_wakeup.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& t : active) drop(t);
  }
};

// ---- main thread ----

std::unique_ptr<Web::Worker, Web::WorkerDeleter> Web::makeWorker() {
  if (curlReady()) {
    std::unique_ptr<Worker, WorkerDeleter> w(new Worker());
    if (w->running()) return w;
  }
  log::error("web: libcurl could not start; every download will fail");
  return nullptr;
}

void Web::WorkerDeleter::operator()(Worker* w) const { delete w; }

bool Web::transportReady() const { return worker_ != nullptr; }

void Web::transportStart(uint64_t id, std::string url, const DownloadOptions& options) {
  const long ms = std::max(1L, std::lround(options.timeoutSeconds * 1000));
  worker_->submit(Job{id, std::move(url), ms, options.maxBytes, options.timeoutSeconds});
}

void Web::transportCancel(uint64_t id) {
  if (worker_) worker_->cancel(id);
}

void Web::transportCollect(std::vector<DownloadResult>& out) {
  if (!worker_) return;
  std::lock_guard lock(worker_->mutex);
  for (auto& r : worker_->done) out.push_back(std::move(r));
  worker_->done.clear();
}

bool Web::waitForResults(double maxSeconds) {
  if (!early_.empty()) return true;
  if (!worker_) return false;
  std::unique_lock lock(worker_->mutex);
  const auto bound = std::chrono::duration<double>(std::max(0.0, maxSeconds));
  worker_->finished.wait_for(lock, bound, [&] { return !worker_->done.empty() || worker_->inFlight == 0; });
  return !worker_->done.empty();
}

}  // namespace eng
