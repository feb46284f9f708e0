// The browser's transport for eng::Web (engine/platform/Web.cpp keeps the books): the
// browser's fetch instead of libcurl on a worker thread. The browser already runs transfers
// off the main thread and calls back on it between frames; results are still held until
// deliver() so game code sees them at the same point of the frame as on the desktop. The
// browser follows redirects itself and only within http/https; cross-origin answers need the
// server's consent.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/platform/Web.h"

namespace eng {

namespace {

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
      r = DownloadResult::failed(job->id, job->url, timedOut ? DownloadFailure::timeout : DownloadFailure::network,
                 timedOut ? "timed out" : "the transfer failed (network, or refused by the browser)");
    } else if (status < 200 || status >= 300) {
      r = DownloadResult::failed(job->id, job->url, DownloadFailure::httpStatus, "HTTP status " + std::to_string(status), status);
    } else if (f->numBytes > job->maxBytes) {
      r = DownloadResult::failed(job->id, job->url, DownloadFailure::tooLarge,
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
      w->done.push_back(DownloadResult::failed(job->id, job->url, DownloadFailure::tooLarge,
                               "more than " + std::to_string(job->maxBytes) + " bytes"));
      emscripten_fetch_close(f);
      return;
    }
  }
}

}  // namespace

std::unique_ptr<Web::Worker, Web::WorkerDeleter> Web::makeWorker() {
  return std::unique_ptr<Worker, WorkerDeleter>(new Worker());
}

void Web::WorkerDeleter::operator()(Worker* w) const {
  for (auto& j : w->inFlight) emscripten_fetch_close(j->fetch);
  delete w;
}

bool Web::transportReady() const { return true; }

void Web::transportStart(uint64_t id, std::string url, const DownloadOptions& options) {
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = unsigned(std::max(1L, std::lround(options.timeoutSeconds * 1000)));
  attr.onsuccess = onSuccess;
  attr.onerror = onError;
  attr.onprogress = onProgress;
  attr.userData = static_cast<FetchQueue*>(worker_.get());
  auto job = std::make_unique<FetchJob>(FetchJob{id, options.maxBytes, nullptr, std::move(url)});
  FetchJob* raw = job.get();
  worker_->inFlight.push_back(std::move(job));
  raw->fetch = emscripten_fetch(&attr, raw->url.c_str());
}

void Web::transportCancel(uint64_t id) {
  for (auto j = worker_->inFlight.begin(); j != worker_->inFlight.end(); ++j) {
    if ((*j)->id == id) {
      emscripten_fetch_close((*j)->fetch);  // aborts the transfer; no callback follows
      worker_->inFlight.erase(j);
      return;
    }
  }
}

void Web::transportCollect(std::vector<DownloadResult>& out) {
  for (auto& r : worker_->done) out.push_back(std::move(r));
  worker_->done.clear();
}

// The browser cannot block its main thread: results arrive between frames.
bool Web::waitForResults(double) { return !early_.empty() || !worker_->done.empty(); }

}  // namespace eng
