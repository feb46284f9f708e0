// eng::Web's bookkeeping, the same in every build: ids, owners, the checks and caps a download
// starts with, cancelling, and delivery in start order on the main thread. The transport
// (WebCurl.cpp, engine/browser/WebFetch.cpp) only moves bytes.
#include "engine/platform/Web.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"

namespace eng {

// `owned` is kept apart from `owner` because a null reference alone can't tell a download that
// never had an owner from one whose owner is gone.
struct Web::Request {
  uint64_t id;
  std::string url;
  Callback onDone;
  Ref<Component> owner;
  bool owned;  // an owner was given: drop the callback once it reads null
};

namespace {

std::string seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g s", s);
  return buf;
}

}  // namespace

DownloadResult DownloadResult::failed(uint64_t id, std::string url, DownloadFailure why, std::string error, int status) {
  DownloadResult r;
  r.id = id;
  r.url = std::move(url);
  r.failure = why;
  r.error = std::move(error);
  r.httpStatus = status;
  return r;
}

Web::Web() : worker_(makeWorker()) {}

// Defined here because destroying requests_ needs the complete Request type.
Web::~Web() = default;

std::optional<std::string> Web::urlRejection(std::string_view url) { return Application::urlRejection(url); }

size_t Web::pending() const { return requests_.size(); }

uint64_t Web::download(std::string url, DownloadOptions options, Callback onDone) {
  return start(std::move(url), options, nullptr, false, std::move(onDone));
}

uint64_t Web::download(std::string url, DownloadOptions options, Component* owner, Callback onDone) {
  if (!owner) log::warn("web: download of " + log::printable(url) + " has a null owner; it will never be delivered");
  return start(std::move(url), options, owner, true, std::move(onDone));
}

// The request is recorded before any check, so a refused download still gets an id and reaches its
// callback through deliver(), like a finished one.
uint64_t Web::start(std::string url, DownloadOptions options, Component* owner, bool owned, Callback onDone) {
  const uint64_t id = nextId_++;
  requests_.push_back({id, url, std::move(onDone), owner, owned});

  const std::string shown = log::printable(url);
  // Written as a negated range test so that NaN, which fails every comparison, is replaced too.
  if (!(options.timeoutSeconds > 0 && options.timeoutSeconds <= kMaxTimeoutSeconds)) {
    log::warn("web: timeout " + seconds(options.timeoutSeconds) + " for " + shown + " is outside (0, " +
              seconds(kMaxTimeoutSeconds) + "]; using 10 s");
    options.timeoutSeconds = 10;
  }
  // Zero is resolved before the hard cap is applied: an image download with 0 gets 8 MiB, while a
  // request for 100 MiB is cut to 64 MiB.
  if (options.maxBytes == 0) options.maxBytes = defaultMaxBytes(options.kind);
  if (options.maxBytes > kHardMaxBytes) {
    log::warn("web: size cap " + std::to_string(options.maxBytes) + " for " + shown + " lowered to " +
              std::to_string(kHardMaxBytes) + " bytes");
    options.maxBytes = kHardMaxBytes;
  }

  using F = DownloadFailure;
  // The address is judged first, so a refused one reports badAddress even when offline.
  if (auto why = urlRejection(url)) {
    early_.push_back(DownloadResult::failed(id, std::move(url), F::badAddress, "address refused: " + *why));
  } else if (offline_) {
    early_.push_back(DownloadResult::failed(id, std::move(url), F::network, "offline"));
  } else if (!transportReady()) {
    early_.push_back(DownloadResult::failed(id, std::move(url), F::network, "downloads are not available"));
  } else {
    transportStart(id, std::move(url), options);
  }
  return id;
}

bool Web::cancel(uint64_t id) {
  // The binary search relies on requests_ being sorted by id: ids only grow, new records go at the
  // end and erasing keeps the order.
  auto it = std::lower_bound(requests_.begin(), requests_.end(), id,
                             [](const Request& r, uint64_t v) { return r.id < v; });
  if (it == requests_.end() || it->id != id) return false;
  // Removing the record is what silences the callback. A result already waiting in early_ stays
  // there, and deliver() skips it when it finds no record.
  requests_.erase(it);
  transportCancel(id);
  return true;
}

void Web::cancelOrphans() {
  // Ids are gathered first because cancel() erases from requests_, which would invalidate the loop
  // over it.
  std::vector<uint64_t> orphans;
  for (const Request& r : requests_) {
    if (r.owned && !r.owner.alive()) orphans.push_back(r.id);
  }
  for (uint64_t id : orphans) cancel(id);
}

void Web::deliver() {
  cancelOrphans();
  std::vector<DownloadResult> batch;
  // The swap leaves early_ empty, so a download that a callback starts and that fails at once
  // waits for the next deliver() instead of joining this batch.
  batch.swap(early_);
  transportCollect(batch);
  if (batch.empty()) return;
  // Completion order is the network's; start order is ours.
  std::sort(batch.begin(), batch.end(), [](const DownloadResult& a, const DownloadResult& b) { return a.id < b.id; });

  for (const DownloadResult& r : batch) {
    // Looked up afresh each time: an earlier callback may have started or cancelled downloads.
    auto it = std::lower_bound(requests_.begin(), requests_.end(), r.id,
                               [](const Request& q, uint64_t v) { return q.id < v; });
    if (it == requests_.end() || it->id != r.id) continue;  // cancelled
    // The record is moved out and erased before the callback runs, since a callback that starts a
    // download may reallocate requests_. It also means that cancelling its own id from inside the
    // callback returns false.
    Request request = std::move(*it);
    requests_.erase(it);
    if (!r.ok) log::warn("web: " + log::printable(r.url) + ": " + r.error);
    // Checked again after cancelOrphans() because an earlier callback in this batch may have
    // destroyed the owner.
    if (request.owned && !request.owner.alive()) continue;
    if (!request.onDone) continue;
    // Exceptions stop here so that one failing callback doesn't cost the rest of the batch its
    // delivery.
    try {
      request.onDone(r);
    } catch (const std::exception& e) {
      log::error("web: callback for " + log::printable(r.url) + " failed: " + e.what());
    } catch (...) {
      log::error("web: callback for " + log::printable(r.url) + " failed");
    }
  }
}

}  // namespace eng
