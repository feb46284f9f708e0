/*
 * Serves prepared HTTP answers on a loopback port from one background thread, including slow,
 * stalled, oversized, reset and silent ones. The constructor binds the port and starts run(),
 * which polls the wake pipe, the listening socket and the open connections. Once a request's
 * header is complete, answer() picks the route and pump() sends what that route allows, telling
 * run() whether to keep the connection. Connections belong to the thread alone, while requests_
 * and bytesSent_ are shared with callers under mutex_.
 */
#include "tests/support/HttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test {
namespace {

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
  }
}

// A raw route is sent exactly as its body stands, with no status line or headers. Otherwise
// lengthSays goes out word for word, even if it contradicts the body, and the computed length
// includes the flood: a body of 5 with a flood of 100 announces 105.
std::string render(const HttpResponse& r) {
  if (r.raw) return r.body;
  std::string s = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
  if (!r.contentType.empty()) s += "Content-Type: " + r.contentType + "\r\n";
  if (r.lengthSays) {
    s += "Content-Length: " + *r.lengthSays + "\r\n";
  } else if (r.contentLength) {
    s += "Content-Length: " + std::to_string(r.body.size() + r.flood) + "\r\n";
  }
  for (const auto& [name, value] : r.headers) s += name + ": " + value + "\r\n";
  s += "Connection: close\r\n\r\n";
  return s + r.body;
}

// Closes with a reset instead of an orderly end.
void reset(int fd) {
  // Linger switched on with a time of zero makes close() drop unsent data and send RST, so bytes
  // already counted as sent may not reach the client.
  const linger l{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  close(fd);
}

// One shared 64 KiB block sent over and over, so a large flood needs no buffer of its own size.
const std::string& filler() {
  static const std::string s(1 << 16, 'x');
  return s;
}

}  // namespace

HttpServer::HttpServer(std::map<std::string, HttpResponse> routes) : routes_(std::move(routes)) {
  // A failure at any step of the setup returns without starting the thread or setting port_.
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;  // any free port
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    return;
  }
  port_ = ntohs(addr.sin_port);
  // Set before the thread starts, because run() polls it. The socket is listening by now, so
  // clients can connect as soon as the constructor returns.
  listenFd_ = fd;
  thread_ = std::thread([this] { run(); });
}

HttpServer::~HttpServer() {
  if (thread_.joinable()) {
    const char byte = 1;
    (void)!write(wake_[1], &byte, 1);
    // run() must have ended before the descriptors it polls are closed.
    thread_.join();
  }
  for (int fd : {listenFd_, wake_[0], wake_[1]}) {
    if (fd >= 0) close(fd);
  }
}

std::string HttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

uint64_t HttpServer::bytesSent() const {
  std::lock_guard lock(mutex_);
  return bytesSent_;
}

// Requests that came in before the call count too, and the path must match in full. Returns false
// if the time runs out first.
bool HttpServer::waitForRequest(const std::string& path, double maxSeconds) const {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, std::chrono::duration<double>(maxSeconds), [&] {
    return std::find(requests_.begin(), requests_.end(), path) != requests_.end();
  });
}

void HttpServer::answer(Connection& c) {
  c.answered = true;
  // "GET /path HTTP/1.1"
  const size_t start = c.in.find(' ') + 1;
  const std::string path = c.in.substr(start, c.in.find(' ', start) - start);
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(path);
  }
  arrived_.notify_all();
  // Static because c.route keeps a pointer to it after this call.
  static const HttpResponse notFound{404, "text/plain", "no such path"};
  auto it = routes_.find(path);
  c.route = it == routes_.end() ? &notFound : &it->second;
  if (!c.route->silent) c.out = render(*c.route);
  c.floodLeft = c.route->flood;
  c.nextByte = Clock::now();
}

// Returns true while the connection is to stay open. After a reset the descriptor is already
// closed and set to -1, so the caller must not close it again.
bool HttpServer::pump(Connection& c) {
  const HttpResponse& r = *c.route;
  const std::optional<size_t> resetAfter = r.reset ? std::optional<size_t>(0) : r.resetAfter;
  // The limits count bytes of the whole rendered answer, headers included, and the smallest wins:
  // with stallAfter 40 and resetAfter 60 it stops at 40 and never resets.
  size_t limit = c.out.size();
  if (r.stallAfter) limit = std::min(limit, *r.stallAfter);
  if (resetAfter) limit = std::min(limit, *resetAfter);
  ssize_t n = 0;
  if (c.sent < limit) {
    size_t want = limit - c.sent;
    if (r.trickleMs > 0) {
      if (Clock::now() < c.nextByte) return true;
      want = 1;
      c.nextByte = Clock::now() + std::chrono::milliseconds(r.trickleMs);
    }
    n = send(c.fd, c.out.data() + c.sent, want, MSG_NOSIGNAL);
    if (n > 0) c.sent += size_t(n);
  } else if (c.sent == c.out.size() && c.floodLeft > 0) {
    n = send(c.fd, filler().data(), std::min(c.floodLeft, filler().size()), MSG_NOSIGNAL);
    if (n > 0) c.floodLeft -= size_t(n);
  }
  if (n > 0) {
    std::lock_guard lock(mutex_);
    bytesSent_ += uint64_t(n);
  }
  // A full send buffer is no failure: the rest goes out on a later round.
  if (n < 0 && errno != EAGAIN && errno != EINTR) return false;  // the client went away
  if (resetAfter && c.sent >= *resetAfter) {
    reset(c.fd);
    c.fd = -1;
    return false;
  }
  if (r.stallAfter && c.sent >= *r.stallAfter) return true;  // held open, silent
  return c.sent < c.out.size() || c.floodLeft > 0;
}

void HttpServer::run() {
  std::vector<Connection> conns;
  std::vector<pollfd> fds;
  for (;;) {
    // Rebuilt every round so that conns[i] sits at fds[i + 2], after the pipe and the listener.
    fds.assign({{wake_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}});
    int timeoutMs = -1;
    for (const Connection& c : conns) {
      const bool stalled = c.route && c.route->stallAfter && c.sent >= *c.route->stallAfter;
      const bool writing = c.answered && !stalled && (c.sent < c.out.size() || c.floodLeft > 0);
      const bool waiting = writing && c.route->trickleMs > 0;
      if (waiting) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(c.nextByte - Clock::now()).count();
        // The nearest due byte sets the timeout: 30 ms and 12 ms left give 12. An overdue one is
        // raised to 0, since a negative timeout would block without end.
        timeoutMs = timeoutMs < 0 ? int(std::max<int64_t>(left, 0)) : std::min(timeoutMs, int(std::max<int64_t>(left, 0)));
      }
      // A trickling connection does not ask for POLLOUT, as a socket that can nearly always be
      // written would wake poll at once and make the loop spin.
      fds.push_back({c.fd, short(writing && !waiting ? POLLOUT : POLLIN), 0});
    }
    // The destructor wakes us through the pipe; a trickle wakes us for its next byte.
    if (poll(fds.data(), fds.size(), timeoutMs) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;

    for (size_t i = 0; i < conns.size(); ++i) {
      Connection& c = conns[i];
      const short ev = fds[i + 2].revents;
      const bool trickleDue = c.answered && c.route && c.route->trickleMs > 0 && Clock::now() >= c.nextByte;
      if (!ev && !trickleDue) continue;
      bool closeIt = false;
      const bool stalled = c.route && c.route->stallAfter && c.sent >= *c.route->stallAfter;
      if (c.answered && !stalled && (c.sent < c.out.size() || c.floodLeft > 0)) {
        closeIt = !pump(c);
      } else if (ev) {
        char buf[4096];
        const ssize_t n = read(c.fd, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
          closeIt = true;  // the client gave up (a silent path) or broke off
        } else if (n > 0 && !c.answered) {
          c.in.append(buf, size_t(n));
          // The header may arrive in several reads, so it is collected until the blank line; a
          // request body is not waited for.
          if (c.in.find("\r\n\r\n") != std::string::npos) {
            answer(c);
            if (!c.route->silent && !pump(c)) closeIt = true;
          }
        }
      }
      if (closeIt && c.fd >= 0) c.fd = (close(c.fd), -1);
      if (closeIt) c.fd = -1;
    }
    // Removed only after the loop, because erasing earlier would shift conns against fds. New
    // connections are added later still, as they have no entry in fds this round.
    std::erase_if(conns, [](const Connection& c) { return c.fd < 0; });

    if (fds[1].revents & POLLIN) {
      const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd >= 0) conns.push_back({fd, {}, {}, 0, false});
    }
  }
  for (const Connection& c : conns) close(c.fd);
}

}  // namespace test
