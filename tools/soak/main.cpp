// make soak: hours of game time of the real play and menu scenes, in one process built with
// ASan + UBSan, at the fastest fixed step (one 0.02 s physics step a frame), with a bot that
// walks, turns, hunts, eats, dashes, dies and restarts (the lose screen's Restart), wins and goes on,
// and every ten minutes of game time leaves for the menu and comes back.
// Fails on a sanitizer report (the process stops), on any warning or error line that is not
// on the allow-list below, and on resident memory growing more than 10% between the first and
// the last quarter. Writes a CSV of memory and frame cost per minute of game time and a plot.
//   tidemaw_soak [--hours H] [--out DIR] [--seed S]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "engine/core/Log.h"
#include "engine/core/Simulation.h"
#include "engine/core/Time.h"
#include "engine/platform/InputScript.h"
#include "engine/ui/UiClick.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/player/PlayerController.h"

namespace {

// Lines a long healthy session may print: each names its cause and is expected in play.
const char* kAllowed[] = {
    "found no ground on the allowed layer",  // the spawner's bot retries on a steep patch
    "\"Err\"",
    "Err",
};

double rssMb() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

struct Row {
  double gameMinutes, msPerFrame, rss;
  long frames;
  std::string scene;
};

// A plain line chart, without a plotting library: memory (top) and frame cost (bottom).
void plot(const std::vector<Row>& rows, const std::string& file) {
  const int w = 900, h = 500, pad = 30;
  std::vector<unsigned char> px(size_t(w) * h * 3, 255);
  auto dot = [&](int x, int y, unsigned char r, unsigned char g, unsigned char b) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    unsigned char* p = &px[(size_t(y) * w + x) * 3];
    p[0] = r, p[1] = g, p[2] = b;
  };
  auto series = [&](int top, int bottom, auto value, unsigned char r, unsigned char g, unsigned char b) {
    double lo = 1e300, hi = -1e300;
    for (const Row& row : rows) lo = std::min(lo, value(row)), hi = std::max(hi, value(row));
    lo = std::min(lo, 0.0);
    if (hi <= lo) hi = lo + 1;
    for (int x = pad; x < w - pad; ++x) dot(x, bottom, 0, 0, 0);
    for (int y = top; y <= bottom; ++y) dot(pad, y, 0, 0, 0);
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
      for (int k = 0; k <= 20; ++k) {
        const double t = (double(i) + k / 20.0) / double(std::max<size_t>(rows.size() - 1, 1));
        const double v = value(rows[i]) + (value(rows[i + 1]) - value(rows[i])) * (k / 20.0);
        const int x = pad + int(t * (w - 2 * pad));
        const int y = bottom - int((v - lo) / (hi - lo) * (bottom - top));
        for (int d = -1; d <= 1; ++d) dot(x, y + d, r, g, b);
      }
    }
  };
  series(pad, h / 2 - pad / 2, [](const Row& r) { return r.rss; }, 30, 90, 200);
  series(h / 2 + pad / 2, h - pad, [](const Row& r) { return r.msPerFrame; }, 200, 60, 30);
  stbi_write_png(file.c_str(), w, h, 3, px.data(), w * 3);
}

}  // namespace

int main(int argc, char** argv) {
  double hours = 2;
  std::string out = ".";
  unsigned seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--hours") hours = std::stod(v);
    else if (a == "--out") out = v;
    else if (a == "--seed") seed = unsigned(std::stoul(v));
  }
  std::map<std::string, int> unexpected;
  long lines = 0;
  eng::log::setLevel(eng::LogLevel::Warn);
  eng::log::setStderrLevel(eng::LogLevel::Off);
  eng::log::setSink([&](eng::LogLevel, std::string_view line) {
    ++lines;
    for (const char* ok : kAllowed) {
      if (line.find(ok) != std::string_view::npos) return;
    }
    ++unexpected[std::string(line.substr(0, 300))];
  });

  StaticData::ResetRunState();
  eng::SimulationOptions o;
  o.content = TIDEMAW_CONTENT_DIR;
  o.seed = seed;
  o.dt = 0.02f;
  eng::Simulation sim(o);
  // Straight into play, as a returning player: the tutorial would hold the game paused.
  {
    eng::Prefs& p = eng::prefs();
    for (const char* key : {"GoldCurrent", "GoldTotal", "ChildCount", "AllyCount"}) p.setInt(key, 0);
    for (const char* key : {"PlayerLevel", "HigestLevel", "HealthLevel", "EnergyLevel", "HungerLevel", "WaterLevel"}) p.setInt(key, 1);
    p.setInt("TutorialCompleted", 1);
    p.save();
  }
  if (!sim.load(MainConroller::kPlayScene)) return 2;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(-1, 1);
  const long totalFrames = long(hours * 3600 / 0.02);
  const long perMinute = long(60 / 0.02);
  // The bot's hands, as an input script through the real input path (a key pressed in one
  // frame and let go in the next, as a player's would be): steering, walking and resting,
  // attacks, meals, dashes, jumps, and the menu's Continue key.
  {
    std::string script = "{\"events\": [\n";
    auto add = [&](long f, const std::string& body) { script += "{\"frame\": " + std::to_string(f) + ", " + body + "},\n"; };
    for (long f = 0; f < totalFrames; ++f) {
      if (f % 100 == 0) add(f, "\"axis\": \"Horizontal\", \"value\": " + std::to_string(unit(rng) * 0.6f));
      if (f % 1500 == 0) add(f, "\"axis\": \"Vertical\", \"value\": 1");
      if (f % 1500 == 1300) add(f, "\"axis\": \"Vertical\", \"value\": 0");
      for (const auto& [button, every] : {std::pair{"Attack", 37L}, {"Eat", 53L}, {"Dash", 401L}, {"Jump", 613L}, {"Submit", 50L}}) {
        if (f % every == 0) add(f, std::string("\"button\": \"") + button + "\", \"down\": true");
        if (f % every == 1) add(f, std::string("\"button\": \"") + button + "\", \"down\": false");
      }
    }
    script.resize(script.size() - 2);
    script += "\n]}\n";
    auto parsed = eng::InputScript::parse(script, "soak bot");
    if (!parsed) {
      std::fprintf(stderr, "soak: %s\n", parsed.error.c_str());
      return 2;
    }
    sim.engine().setInputScript(std::move(parsed.script));
  }
  std::vector<Row> rows;
  int deaths = 0, restarts = 0, menuTrips = 0, wins = 0;
  double deadFor = 0;
  auto started = std::chrono::steady_clock::now(), minuteStart = started;
  for (long frame = 0; frame < totalFrames; ++frame) {
    const std::string scene = sim.scene().name();
    if (scene != MainConroller::kMenuScene) {
      PlayerController* player = PlayerController::Instance();
      if (player && player->Dead()) {
        deadFor += 0.02;
        if (deadFor > 10) {
          ++deaths;
          deadFor = 0;
          // The lose screen's Restart when it is up, else what that button calls.
          if (eng::ui::click(sim, "HUD/LoseScreen/Restart")) {
            ++restarts;
          } else if (auto* mc = sim.component<MainConroller>("MainConroller")) {
            mc->Restart();
            ++restarts;
          }
        }
      } else {
        deadFor = 0;
      }
      // A win screen stops the game: go on with the next mission's scene.
      if (eng::Time::timeScale() == 0 && player && !player->Dead()) {
        if (eng::ui::click(sim, "HUD/WinScreen/Panel/Restart")) ++wins;
        else eng::Time::setTimeScale(1);
      }
      // Every ten minutes of game time: to the menu and back.
      if (frame % (10 * perMinute) == 10 * perMinute - 1) {
        ++menuTrips;
        sim.engine().requestScene(MainConroller::kMenuScene);
      }
    }
    sim.step();
    if ((frame + 1) % perMinute == 0) {
      const auto now = std::chrono::steady_clock::now();
      rows.push_back({double(frame + 1) * 0.02 / 60, std::chrono::duration<double, std::milli>(now - minuteStart).count() / perMinute,
                      rssMb(), frame + 1, sim.scene().name()});
      minuteStart = now;
      if (rows.size() % 10 == 0) {
        std::printf("soak: %.0f min of game time, %.2f ms a frame, %.0f MB resident\n", rows.back().gameMinutes,
                    rows.back().msPerFrame, rows.back().rss);
        std::fflush(stdout);
      }
    }
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  eng::log::setSink(nullptr);

  std::ofstream csv(out + "/soak.csv");
  csv << "game_minutes,frames,ms_per_frame,rss_mb,scene\n";
  for (const Row& r : rows) csv << r.gameMinutes << ',' << r.frames << ',' << r.msPerFrame << ',' << r.rss << ',' << r.scene << '\n';
  plot(rows, out + "/soak.png");

  auto mean = [&](size_t from, size_t to) {
    double s = 0;
    for (size_t i = from; i < to; ++i) s += rows[i].rss;
    return to > from ? s / double(to - from) : 0;
  };
  const size_t q = rows.size() / 4;
  const double first = mean(0, std::max<size_t>(q, 1)), last = mean(rows.size() - std::max<size_t>(q, 1), rows.size());
  const double growth = first > 0 ? (last - first) / first : 0;
  std::printf("soak: %.2f h of game time in %.0f s (%ld frames); %d deaths, %d restarts, %d wins, %d trips to the menu; "
              "%ld log lines, %zu kinds not allowed; resident memory %.1f MB in the first quarter, %.1f MB in the last "
              "(%+.1f%%)\n",
              hours, wall, totalFrames, deaths, restarts, wins, menuTrips, lines, unexpected.size(), first, last, growth * 100);
  int shown = 0;
  for (const auto& [line, n] : unexpected) {
    if (shown++ < 20) std::printf("  not allowed (%d times): %s\n", n, line.c_str());
  }
  const bool ok = unexpected.empty() && growth <= 0.10;
  std::printf("soak: %s\n", ok ? "PASSED" : "FAILED");
  return ok ? 0 : 1;
}
