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

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"

#ifndef TIDEMAW_VERSION
#define TIDEMAW_VERSION "0"
#endif

namespace eng {

struct Web::Request {
  uint64_t id;
  std::string url;
  Callback onDone;
  Ref<Component> owner;
  bool owned;  // an owner was given: drop the callback once it reads null
};

struct Web::Job {
  uint64_t id;
  std::string url;
  long timeoutMs;
  size_t maxBytes;
  double timeoutSeconds;
};

namespace {

// Log lines must stay printable whatever an address holds.
std::string printable(std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text.substr(0, 200)) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      out += {'\\', 'x', hex[c >> 4], hex[c & 15]};
    }
  }
  return text.size() > 200 ? out + "..." : out;
}

std::string seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g s", s);
  return buf;
}

DownloadResult failed(uint64_t id, std::string url, DownloadFailure why, std::string error, int status = 0) {
  DownloadResult r;
  r.id = id;
  r.url = std::move(url);
  r.failure = why;
  r.error = std::move(error);
  r.httpStatus = status;
  return r;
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
        return failed(j.id, j.url, DownloadFailure::httpStatus, "HTTP status " + std::to_string(status), httpStatus);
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
      return failed(j.id, j.url, DownloadFailure::tooLarge,
                    "body larger than " + std::to_string(j.maxBytes) + " bytes", httpStatus);
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
      return failed(j.id, j.url, DownloadFailure::timeout, "timed out after " + seconds(j.timeoutSeconds), httpStatus);
    }
    // The first address was checked before, so a refused scheme comes from a redirect; curl
    // says the same of an answer that is not HTTP at all (garbage), which is no redirect.
    if (code == CURLE_UNSUPPORTED_PROTOCOL && httpStatus >= 300 && httpStatus < 400) {
      return failed(j.id, j.url, DownloadFailure::badRedirect,
                    "redirect refused (http and https only): " + detail, httpStatus);
    }
    if (code == CURLE_TOO_MANY_REDIRECTS) {
      return failed(j.id, j.url, DownloadFailure::badRedirect,
                    "more than " + std::to_string(kMaxRedirects) + " redirects", httpStatus);
    }
    return failed(j.id, j.url, DownloadFailure::network, detail, httpStatus);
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
          DownloadResult r = failed(t->job.id, t->job.url, DownloadFailure::network, "libcurl refused the transfer");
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

Web::Web() {
  if (curlReady()) {
    auto w = std::make_unique<Worker>();
    if (w->running()) worker_ = std::move(w);
  }
  if (!worker_) log::error("web: libcurl could not start; every download will fail");
}

Web::~Web() = default;

std::optional<std::string> Web::urlRejection(std::string_view url) { return Application::urlRejection(url); }

size_t Web::pending() const { return requests_.size(); }

uint64_t Web::download(std::string url, DownloadOptions options, Callback onDone) {
  return start(std::move(url), options, nullptr, false, std::move(onDone));
}

uint64_t Web::download(std::string url, DownloadOptions options, Component* owner, Callback onDone) {
  if (!owner) log::warn("web: download of " + printable(url) + " has a null owner; it will never be delivered");
  return start(std::move(url), options, owner, true, std::move(onDone));
}

uint64_t Web::start(std::string url, DownloadOptions options, Component* owner, bool owned, Callback onDone) {
  const uint64_t id = nextId_++;
  requests_.push_back({id, url, std::move(onDone), owner, owned});

  const std::string shown = printable(url);
  if (!(options.timeoutSeconds > 0 && options.timeoutSeconds <= kMaxTimeoutSeconds)) {
    log::warn("web: timeout " + seconds(options.timeoutSeconds) + " for " + shown +
              " is outside (0, " + seconds(kMaxTimeoutSeconds) + "]; using 10 s");
    options.timeoutSeconds = 10;
  }
  if (options.maxBytes == 0) options.maxBytes = defaultMaxBytes(options.kind);
  if (options.maxBytes > kHardMaxBytes) {
    log::warn("web: size cap " + std::to_string(options.maxBytes) + " for " + shown + " lowered to " +
              std::to_string(kHardMaxBytes) + " bytes");
    options.maxBytes = kHardMaxBytes;
  }

  if (auto why = urlRejection(url)) {
    early_.push_back(failed(id, std::move(url), DownloadFailure::badAddress, "address refused: " + *why));
  } else if (offline_) {
    early_.push_back(failed(id, std::move(url), DownloadFailure::network, "offline"));
  } else if (!worker_) {
    early_.push_back(failed(id, std::move(url), DownloadFailure::network, "libcurl is not available"));
  } else {
    const long ms = std::max(1L, std::lround(options.timeoutSeconds * 1000));
    worker_->submit(Job{id, std::move(url), ms, options.maxBytes, options.timeoutSeconds});
  }
  return id;
}

bool Web::cancel(uint64_t id) {
  auto it = std::lower_bound(requests_.begin(), requests_.end(), id,
                             [](const Request& r, uint64_t v) { return r.id < v; });
  if (it == requests_.end() || it->id != id) return false;
  requests_.erase(it);
  if (worker_) worker_->cancel(id);
  return true;
}

void Web::cancelOrphans() {
  std::vector<uint64_t> orphans;
  for (const Request& r : requests_) {
    if (r.owned && !r.owner.alive()) orphans.push_back(r.id);
  }
  for (uint64_t id : orphans) cancel(id);
}

void Web::deliver() {
  cancelOrphans();
  std::vector<DownloadResult> batch;
  batch.swap(early_);
  if (worker_) {
    std::lock_guard lock(worker_->mutex);
    for (auto& r : worker_->done) batch.push_back(std::move(r));
    worker_->done.clear();
  }
  if (batch.empty()) return;
  // Completion order is the network's; start order is ours.
  std::sort(batch.begin(), batch.end(), [](const DownloadResult& a, const DownloadResult& b) { return a.id < b.id; });

  for (const DownloadResult& r : batch) {
    // Looked up afresh each time: an earlier callback may have started or cancelled downloads.
    auto it = std::lower_bound(requests_.begin(), requests_.end(), r.id,
                               [](const Request& q, uint64_t v) { return q.id < v; });
    if (it == requests_.end() || it->id != r.id) continue;  // cancelled
    Request request = std::move(*it);
    requests_.erase(it);
    if (!r.ok) log::warn("web: " + printable(r.url) + ": " + r.error);
    if (request.owned && !request.owner.alive()) continue;
    if (!request.onDone) continue;
    try {
      request.onDone(r);
    } catch (const std::exception& e) {
      log::error("web: callback for " + printable(r.url) + " failed: " + e.what());
    } catch (...) {
      log::error("web: callback for " + printable(r.url) + " failed");
    }
  }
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
