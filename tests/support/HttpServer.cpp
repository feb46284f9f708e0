#include "tests/support/HttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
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

std::string render(const HttpResponse& r) {
  std::string s = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
  if (!r.contentType.empty()) s += "Content-Type: " + r.contentType + "\r\n";
  if (r.contentLength) s += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  for (const auto& [name, value] : r.headers) s += name + ": " + value + "\r\n";
  s += "Connection: close\r\n\r\n";
  return s + r.body;
}

}  // namespace

HttpServer::HttpServer(std::map<std::string, HttpResponse> routes) : routes_(std::move(routes)) {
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
  listenFd_ = fd;
  thread_ = std::thread([this] { run(); });
}

HttpServer::~HttpServer() {
  if (thread_.joinable()) {
    const char byte = 1;
    (void)!write(wake_[1], &byte, 1);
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
  auto it = routes_.find(path);
  if (it == routes_.end()) {
    c.out = render(HttpResponse{404, "text/plain", "no such path"});
  } else if (it->second.reset) {
    c.reset = true;
  } else if (!it->second.silent) {
    c.out = render(it->second);
  }
}

void HttpServer::run() {
  std::vector<Connection> conns;
  std::vector<pollfd> fds;
  for (;;) {
    fds.assign({{wake_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}});
    for (const Connection& c : conns) {
      const bool writing = c.answered && c.sent < c.out.size();
      fds.push_back({c.fd, short(writing ? POLLOUT : POLLIN), 0});
    }
    // No timeout: the destructor wakes us through the pipe.
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;

    for (size_t i = 0; i < conns.size(); ++i) {
      Connection& c = conns[i];
      const short ev = fds[i + 2].revents;
      if (!ev) continue;
      bool closeIt = false;
      if (c.answered && c.sent < c.out.size()) {
        const ssize_t n = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (n > 0) c.sent += size_t(n);
        closeIt = (n < 0 && errno != EAGAIN && errno != EINTR) || c.sent == c.out.size();
      } else {
        char buf[4096];
        const ssize_t n = read(c.fd, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
          closeIt = true;  // the client gave up (a silent path) or broke off
        } else if (n > 0 && !c.answered) {
          c.in.append(buf, size_t(n));
          if (c.in.find("\r\n\r\n") != std::string::npos) answer(c);
          if (c.reset) {
            const linger abort{1, 0};  // close with a reset, not an orderly end
            setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            closeIt = true;
          }
        }
      }
      if (closeIt) c.fd = (close(c.fd), -1);
    }
    std::erase_if(conns, [](const Connection& c) { return c.fd < 0; });

    if (fds[1].revents & POLLIN) {
      const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd >= 0) conns.push_back({fd, {}, {}, 0, false});
    }
  }
  for (const Connection& c : conns) close(c.fd);
}

}  // namespace test
