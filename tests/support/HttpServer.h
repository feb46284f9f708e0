#pragma once
// A tiny HTTP/1.1 server for the web tests: one thread, one poll loop, on 127.0.0.1 at a
// port the system picks. Each path answers a canned response, or misbehaves as a hostile or
// broken server would: says nothing, stops or resets mid-body, floods, sends garbage, lies
// about its length, trickles a byte at a time.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test {

struct HttpResponse {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  HttpResponse(int status = 200, std::string contentType = "text/plain", std::string body = {}, Headers headers = {})
      : status(status), contentType(std::move(contentType)), body(std::move(body)), headers(std::move(headers)) {}

  int status;
  std::string contentType;
  std::string body;
  Headers headers;
  bool contentLength = true;  // false: no length, the body ends when the connection closes
  bool silent = false;        // read the request, then say nothing until shut down
  bool reset = false;         // read the request, then break the connection off (a TCP reset)
  // Misbehaviour; each is off by default.
  bool raw = false;                     // `body` is the whole answer: no status line, no headers
  std::optional<std::string> lengthSays;  // a Content-Length that is not the body's
  std::optional<size_t> stallAfter;     // bytes of the answer sent, then nothing more
  std::optional<size_t> resetAfter;     // bytes of the answer sent, then the connection reset
  size_t flood = 0;                     // after the body, this many more bytes of filler
  int trickleMs = 0;                    // one byte of the answer each this many ms
};

class HttpServer {
 public:
  // Routes are fixed before the server starts, so the thread only reads them.
  explicit HttpServer(std::map<std::string, HttpResponse> routes);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  bool running() const { return listenFd_ >= 0; }
  uint16_t port() const { return port_; }
  std::string url(const std::string& path) const;
  // Requests read so far, as their paths.
  std::vector<std::string> requests() const;
  // Blocks until a request for path has been read, for at most maxSeconds.
  bool waitForRequest(const std::string& path, double maxSeconds) const;
  // Bytes sent on every connection so far.
  uint64_t bytesSent() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Connection {
    int fd;
    std::string in, out;
    size_t sent = 0;
    bool answered = false;
    const HttpResponse* route = nullptr;
    size_t floodLeft = 0;
    Clock::time_point nextByte{};
  };
  void run();
  void answer(Connection& c);
  // Sends what is due; false when the connection is done with.
  bool pump(Connection& c);

  std::map<std::string, HttpResponse> routes_;
  int listenFd_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<std::string> requests_;
  uint64_t bytesSent_ = 0;
  std::thread thread_;
};

}  // namespace test
