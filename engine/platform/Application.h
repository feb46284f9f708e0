#pragma once
// What the game knows about itself and the one way it hands an address to the system.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace eng {

class Application {
 public:
  static constexpr size_t kMaxURLLength = 2048;

  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Reverse-domain, e.g. "com.tidemawgames.tidemaw".
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
  // The identifier's middle segment; empty when it has fewer than three.
  std::string companyName() const;

  bool isDevelopmentBuild() const { return development_; }
  void setDevelopmentBuild(bool development) { development_ = development; }
  // Debug panels and other developer tools for this run (the --dev flag). Only a development
  // build has them: a release build refuses (false) and they stay off.
  bool developmentTools() const { return development_ && devTools_; }
  bool setDevelopmentTools(bool on) {
    if (on && !development_) return false;
    devTools_ = on;
    return true;
  }

  // Why the address may not be opened, or nothing when it may: http/https with a host only.
  static std::optional<std::string> urlRejection(std::string_view url);
  // Starts the opener with the address as its one argument, never through a shell.
  // Returns false (and logs why) when the address is refused or the opener cannot start.
  bool openURL(std::string_view url);
  void setOpenCommand(std::string command) { openCommand_ = std::move(command); }
  // A front end without processes (the browser) opens accepted addresses itself.
  void setOpener(bool (*opener)(const std::string& url)) { opener_ = opener; }
  // Blocks until every opener started so far has exited; for tests and shutdown.
  void waitForChildren();

  // Asks the main loop to end after the current frame.
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

 private:
  void reap(bool block);

  std::string identifier_ = "com.tidemawgames.tidemaw";
  bool development_;
  bool devTools_ = false;
  std::string openCommand_ = "xdg-open";
  bool (*opener_)(const std::string&) = nullptr;
  std::vector<pid_t> children_;
  bool quitRequested_ = false;
};

}  // namespace eng
