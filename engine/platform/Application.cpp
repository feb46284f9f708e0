/*
 * Vets an address, then hands it to an installed callback or starts an external opener for it as a
 * child process without waiting. Each child's pid is kept so its exit can be collected later: at
 * the next openURL, at destruction, or in waitForChildren, which is the one that blocks. A refused
 * address gets no further than a log line.
 */
#include "engine/platform/Application.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Log.h"

#ifndef TIDEMAW_DEVELOPMENT
// A build that sets no value counts as a development build.
#define TIDEMAW_DEVELOPMENT 1
#endif

extern char** environ;

namespace eng {
namespace {

constexpr std::string_view kAllowedSchemes[] = {"http", "https"};

// Folds only the first argument, and only ASCII letters, so b must already be lower case, as the
// kAllowedSchemes entries are. The sizes are compared first because std::equal reads as many
// characters of b as a has.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) == y;
         });
}

// A refused address may hold anything; keep log lines printable and short.
std::string printable(std::string_view url) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : url.substr(0, 200)) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      // A newline byte, 0x0a, comes out as the four characters \x0a.
      out += {'\\', 'x', hex[c >> 4], hex[c & 15]};
    }
  }
  return url.size() > 200 ? out + "..." : out;
}

}  // namespace

Application::Application() : development_(TIDEMAW_DEVELOPMENT != 0) {}

// Does not block: an opener still running is left to run on.
Application::~Application() { reap(false); }

std::string Application::companyName() const {
  const size_t first = identifier_.find('.');
  // For "a.bcd.e" the dots are at 1 and 5, so substr(2, 3) gives "bcd". A missing first dot passes
  // npos along, so one test covers both cases.
  const size_t second = first == std::string::npos ? first : identifier_.find('.', first + 1);
  if (second == std::string::npos) return {};
  return identifier_.substr(first + 1, second - first - 1);
}

std::optional<std::string> Application::urlRejection(std::string_view url) {
  if (url.empty()) return "empty address";
  if (url.size() > kMaxURLLength) {
    return "longer than " + std::to_string(kMaxURLLength) + " characters";
  }
  // Read as unsigned, since a signed char would make bytes from 0x80 up negative and report them
  // as control characters.
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7f) return "contains a control character";
    if (c == ' ') return "contains whitespace";
    // Encoded addresses are plain ASCII; raw bytes above it can hide look-alikes or odd spaces.
    if (c > 0x7f) return "contains a non-ASCII character (percent-encode it)";
  }
  // The first colon ends the scheme, so "example.com:80" is refused for the scheme 'example.com'.
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos) return "has no scheme";
  const std::string_view scheme = url.substr(0, colon);
  const bool allowed = std::any_of(std::begin(kAllowedSchemes), std::end(kAllowedSchemes),
                                   [&](std::string_view s) { return equalsIgnoreCase(scheme, s); });
  if (!allowed) return "scheme '" + std::string(scheme) + "' is not allowed (http and https only)";
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return "missing '//' after the scheme";
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  const std::string_view host = authority.substr(0, authority.find(':'));
  if (host.empty()) return "has an empty host";
  return std::nullopt;
}

bool Application::openURL(std::string_view url) {
  reap(false);
  if (auto why = urlRejection(url)) {
    log::warn("openURL: refused \"" + printable(url) + "\": " + *why);
    return false;
  }
  if (opener_) return opener_(std::string(url));

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // The opener must not read the game's terminal, and must not inherit our signal mask or an
  // ignored SIGPIPE (ignored signals survive exec).
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Without these flags posix_spawn ignores the mask and the default set stored above.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // argv needs writable, null-terminated text, which a string_view does not promise.
  std::string address(url);
  char* argv[] = {openCommand_.data(), address.data(), nullptr};
  pid_t pid = 0;
  // The error number is the return value, not errno. The command is looked up in PATH.
  const int err = posix_spawnp(&pid, openCommand_.c_str(), &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    log::error("openURL: cannot start '" + openCommand_ + "': " + std::strerror(err));
    return false;
  }
  children_.push_back(pid);
  log::info("openURL: opening " + address);
  return true;
}

void Application::waitForChildren() { reap(true); }

// Only our own children are waited for: waitpid(-1) would steal other parts' children.
void Application::reap(bool block) {
  // Returning true drops the pid, also after death by a signal or a failed wait. A collected pid
  // must not stay listed, because the system may reuse it.
  std::erase_if(children_, [&](pid_t pid) {
    int status = 0;
    pid_t r;
    // A signal can interrupt a blocking wait; without the retry the child would be dropped
    // uncollected.
    do {
      r = waitpid(pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;  // still running
    if (r == pid && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      log::warn("openURL: '" + openCommand_ + "' exited with status " + std::to_string(WEXITSTATUS(status)));
    }
    return true;
  });
}

}  // namespace eng
