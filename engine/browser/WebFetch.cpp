// Downloads in the browser: the same eng::Web as on the desktop, over the browser's fetch
// instead of libcurl on a worker thread. The browser already runs transfers off the main
// thread and calls back on it between frames; results are still held until deliver() so game
// code sees them at the same point of the frame as on the desktop. The browser follows
// redirects itself and only within http/https; cross-origin answers need the server's consent.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Web.h"

namespace eng {

struct Web::Request {
  uint64_t id;
  std::string url;
  Callback onDone;
  Ref<Component> owner;
  bool owned;
};

namespace {

std::string printable(std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text.substr(0, 200)) {
    if (c >= 0x20 && c < 0x7f) out += static_cast<char>(c);
    else out += {'\\', 'x', hex[c >> 4], hex[c & 15]};
  }
  return text.size() > 200 ? out + "..." : out;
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

// The transfers in flight and the results awaiting deliver(); Web's worker is this queue.
struct FetchJob {
  uint64_t id;
  size_t maxBytes;
  emscripten_fetch_t* fetch = nullptr;
  std::string url;
};

struct FetchQueue {
  std::vector<std::unique_ptr<FetchJob>> inFlight;
  std::vector<DownloadResult> done;

  std::unique_ptr<FetchJob> take(emscripten_fetch_t* f) {
    for (auto it = inFlight.begin(); it != inFlight.end(); ++it) {
      if ((*it)->fetch == f) {
        std::unique_ptr<FetchJob> j = std::move(*it);
        inFlight.erase(it);
        return j;
      }
    }
    return nullptr;
  }
};

FetchQueue* queueOf(emscripten_fetch_t* f) { return static_cast<FetchQueue*>(f->userData); }

}  // namespace

struct Web::Worker : FetchQueue {};

namespace {

void finish(emscripten_fetch_t* f, bool transferOk) {
  FetchQueue* w = queueOf(f);
  std::unique_ptr<FetchJob> job = w->take(f);
  if (job) {
    const int status = f->status;
    DownloadResult r;
    if (!transferOk && status == 0) {
      const bool timedOut = f->readyState == 4 && std::strstr(f->statusText, "imeout") != nullptr;
      r = failed(job->id, job->url, timedOut ? DownloadFailure::timeout : DownloadFailure::network,
                 timedOut ? "timed out" : "the transfer failed (network, or refused by the browser)");
    } else if (status < 200 || status >= 300) {
      r = failed(job->id, job->url, DownloadFailure::httpStatus, "HTTP status " + std::to_string(status), status);
    } else if (f->numBytes > job->maxBytes) {
      r = failed(job->id, job->url, DownloadFailure::tooLarge,
                 "more than " + std::to_string(job->maxBytes) + " bytes", status);
    } else {
      r.id = job->id;
      r.url = job->url;
      r.ok = true;
      r.httpStatus = status;
      r.body.assign(f->data, size_t(f->numBytes));
      char type[256] = {};
      if (emscripten_fetch_get_response_headers_length(f) > 0) {
        size_t n = emscripten_fetch_get_response_headers_length(f) + 1;
        std::string headers(n, '\0');
        emscripten_fetch_get_response_headers(f, headers.data(), n);
        for (size_t at = 0; at < headers.size();) {
          size_t end = headers.find('\n', at);
          if (end == std::string::npos) end = headers.size();
          std::string line = headers.substr(at, end - at);
          std::string lower = line;
          std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
          if (lower.rfind("content-type:", 0) == 0) {
            std::string v = line.substr(13);
            v.erase(0, v.find_first_not_of(" \t"));
            while (!v.empty() && (v.back() == '\r' || v.back() == ' ')) v.pop_back();
            std::snprintf(type, sizeof type, "%s", v.c_str());
          }
          at = end + 1;
        }
      }
      r.contentType = type;
    }
    w->done.push_back(std::move(r));
  }
  emscripten_fetch_close(f);
}

void onSuccess(emscripten_fetch_t* f) { finish(f, true); }
void onError(emscripten_fetch_t* f) { finish(f, false); }

// A body passing its cap is stopped as it streams in, not after it has all arrived.
void onProgress(emscripten_fetch_t* f) {
  FetchQueue* w = queueOf(f);
  for (const auto& j : w->inFlight) {
    if (j->fetch == f && f->totalBytes > j->maxBytes) {
      std::unique_ptr<FetchJob> job = w->take(f);
      w->done.push_back(failed(job->id, job->url, DownloadFailure::tooLarge,
                               "more than " + std::to_string(job->maxBytes) + " bytes"));
      emscripten_fetch_close(f);
      return;
    }
  }
}

}  // namespace

Web::Web() : worker_(std::make_unique<Worker>()) {}

Web::~Web() {
  for (auto& j : worker_->inFlight) emscripten_fetch_close(j->fetch);
}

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
  if (!(options.timeoutSeconds > 0 && options.timeoutSeconds <= kMaxTimeoutSeconds)) {
    log::warn("web: timeout for " + printable(url) + " is out of range; using 10 s");
    options.timeoutSeconds = 10;
  }
  if (options.maxBytes == 0) options.maxBytes = defaultMaxBytes(options.kind);
  options.maxBytes = std::min(options.maxBytes, kHardMaxBytes);

  if (auto why = urlRejection(url)) {
    early_.push_back(failed(id, std::move(url), DownloadFailure::badAddress, "address refused: " + *why));
    return id;
  }
  if (offline_) {
    early_.push_back(failed(id, std::move(url), DownloadFailure::network, "offline"));
    return id;
  }
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = unsigned(std::max(1L, std::lround(options.timeoutSeconds * 1000)));
  attr.onsuccess = onSuccess;
  attr.onerror = onError;
  attr.onprogress = onProgress;
  attr.userData = static_cast<FetchQueue*>(worker_.get());
  auto job = std::make_unique<FetchJob>(FetchJob{id, options.maxBytes, nullptr, url});
  FetchJob* raw = job.get();
  worker_->inFlight.push_back(std::move(job));
  raw->fetch = emscripten_fetch(&attr, raw->url.c_str());
  return id;
}

bool Web::cancel(uint64_t id) {
  auto it = std::lower_bound(requests_.begin(), requests_.end(), id,
                             [](const Request& r, uint64_t v) { return r.id < v; });
  if (it == requests_.end() || it->id != id) return false;
  requests_.erase(it);
  for (auto j = worker_->inFlight.begin(); j != worker_->inFlight.end(); ++j) {
    if ((*j)->id == id) {
      emscripten_fetch_close((*j)->fetch);  // aborts the transfer; no callback follows
      worker_->inFlight.erase(j);
      break;
    }
  }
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
  for (auto& r : worker_->done) batch.push_back(std::move(r));
  worker_->done.clear();
  if (batch.empty()) return;
  std::sort(batch.begin(), batch.end(), [](const DownloadResult& a, const DownloadResult& b) { return a.id < b.id; });
  for (const DownloadResult& r : batch) {
    auto it = std::lower_bound(requests_.begin(), requests_.end(), r.id,
                               [](const Request& q, uint64_t v) { return q.id < v; });
    if (it == requests_.end() || it->id != r.id) continue;
    Request request = std::move(*it);
    requests_.erase(it);
    if (!r.ok) log::warn("web: " + printable(r.url) + ": " + r.error);
    if (request.owned && !request.owner.alive()) continue;
    if (!request.onDone) continue;
    try {
      request.onDone(r);
    } catch (const std::exception& e) {
      log::error("web: callback for " + printable(r.url) + " failed: " + e.what());
    }
  }
}

// The browser cannot block its main thread: results arrive between frames.
bool Web::waitForResults(double) { return !early_.empty() || !worker_->done.empty(); }

}  // namespace eng
