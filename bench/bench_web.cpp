// Frame cost of the real play scene with and without hostile downloads in flight: a server
// that stalls, trickles, floods, resets and sends garbage must not slow the frame loop, as the
// worker thread does all the waiting. Each counted frame starts a fresh hostile download once
// the previous ones have ended, so transfers are in flight throughout.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Simulation.h"
#include "engine/core/Time.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Web.h"
#include "engine/platform/WebModule.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Progress.h"

namespace {

std::map<std::string, test::HttpResponse> hostile() {
  test::HttpResponse stall{200, "text/plain", std::string(1000, 'b')};
  stall.stallAfter = 500;
  test::HttpResponse trickle{200, "text/plain", std::string(1000, 'b')};
  trickle.trickleMs = 5;
  test::HttpResponse flood{200, "text/plain", ""};
  flood.flood = size_t(100) << 20;
  flood.contentLength = false;
  test::HttpResponse reset{200, "text/plain", std::string(1000, 'b')};
  reset.resetAfter = 500;
  test::HttpResponse garbage{200, "", "\x01\xff garbage\r\n\r\n"};
  garbage.raw = true;
  return {{"/stall", stall}, {"/trickle", trickle}, {"/flood", flood}, {"/reset", reset}, {"/garbage", garbage}};
}

void frames(benchmark::State& state, bool hostileDownloads) {
  eng::log::setLevel(eng::LogLevel::Error);  // each failed download logs a warning
  StaticData::ResetRunState();
  test::HttpServer server{hostile()};
  eng::SimulationOptions o;
  o.content = TIDEMAW_CONTENT_DIR;
  o.seed = 1;
  auto sim = std::make_unique<eng::Simulation>(o);
  test::completeTutorial();  // the tutorial would pause the game
  if (!sim->load(MainConroller::kPlayScene)) {
    state.SkipWithError("play scene did not load");
    return;
  }
  sim->stepSeconds(1);
  if (eng::Time::timeScale() != 1) state.SkipWithError("the game starts paused");
  const std::vector<std::string> paths = {"/stall", "/trickle", "/flood", "/reset", "/garbage"};
  std::size_t started = 0;
  for (auto _ : state) {
    if (hostileDownloads && eng::web().pending() < paths.size()) {
      for (const auto& p : paths) eng::web().download(server.url(p), {0.5, 0, eng::DownloadKind::text}, [](const eng::DownloadResult&) {});
      started += paths.size();
    }
    sim->step();
  }
  if (eng::Time::timeScale() != 1) state.SkipWithError("the game paused: these would not be play frames");
  state.counters["downloads"] = double(started);
  state.counters["served_MB"] = double(server.bytesSent()) / double(1 << 20);
  sim.reset();
  StaticData::ResetRunState();
}

void BM_PlayFrameWithoutDownloads(benchmark::State& state) { frames(state, false); }
void BM_PlayFrameWithHostileDownloads(benchmark::State& state) { frames(state, true); }

}  // namespace

BENCHMARK(BM_PlayFrameWithoutDownloads)->Unit(benchmark::kMicrosecond)->Iterations(1500)->Repetitions(3);
BENCHMARK(BM_PlayFrameWithHostileDownloads)->Unit(benchmark::kMicrosecond)->Iterations(1500)->Repetitions(3);
BENCHMARK_MAIN();
