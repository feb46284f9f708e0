// make soak: hours of game time of the real play and menu scenes, in one process built with
// ASan + UBSan, at the fastest fixed step (one 0.02 s physics step a frame), with a bot that
// plays through the real input path only (the stick's axes, the action keys, pointer taps):
// it runs at the nearest animal, bites, dashes, eats and drinks what is in reach, dies (a
// hunter that picks every fight and only drinks when water happens to be at hand meets an
// animal that bites back), restarts from the lose screen, takes the next mission after a win,
// and every few minutes leaves for the menu through the pause menu and comes back.
// Fails on a sanitizer report (the process stops), on any warning or error line not on the
// allow-list below, on resident memory growing more than 10% between the first and the last
// quarter, and when a path it is there to test went unwalked: no death, no restart, no kill,
// no meal, no trip to the menu, or a lose or win screen that no press took away.
// Writes a CSV of memory, frame cost and the counts per minute of game time, and a plot.
//   tidemaw_soak [--hours H] [--out DIR] [--seed S]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>
#include <stb/stb_easy_font.h>
#include <stb/stb_image_write.h>

#include "engine/core/Log.h"
#include "engine/core/Simulation.h"
#include "engine/core/Time.h"
#include "engine/platform/Ads.h"
#include "engine/platform/Application.h"
#include "engine/platform/InputScript.h"
#include "engine/platform/WebModule.h"
#include "engine/ui/UiClick.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/player/CD_Button.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/Food.h"
#include "game/wildlife/NPCBehaviour.h"

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_SANITIZED 1
#endif
#endif

namespace {

#ifdef SOAK_SANITIZED
constexpr const char* kBuild = "built with ASan + UBSan";
#else
constexpr const char* kBuild = "built without sanitizers";
#endif

// Lines a long healthy session prints: each names its cause and is expected in play. `exact`
// entries must be the whole line, the others a part of it.
struct Allowed {
  const char* text;
  bool exact;
};
const Allowed kAllowed[] = {
    // The spawner found no ground for a new animal in 100 draws (a steep or wet patch around
    // the player) and tries again on its next tick: "Err", then once its own explanation.
    {"Err", true},
    {"BotController found no ground on the allowed layer", false},
};

constexpr float kDt = 0.02f;
constexpr long kPerMinute = long(60 / kDt);
constexpr long kMenuEvery = 5 * kPerMinute;  // frames between trips to the menu, restarts or not
constexpr long kScreenPatience = long(30 / kDt);  // frames of presses an end screen or the menu may take

double rssMb() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// What the bot has done so far; a row of the CSV holds the totals at its minute.
struct Counts {
  int deaths = 0, restarts = 0, kills = 0, meals = 0, drinks = 0, wins = 0, sceneLoads = 0, menuTrips = 0;
};

struct Row {
  double gameMinutes = 0, msPerFrame = 0, maxMs = 0, rss = 0;
  long frames = 0;
  std::string scene;
  Counts counts;
};

// An animal's kind as the lose screen words it: its object's name without a trailing " (N)".
std::string kindOf(const NPCBehaviour* npc) {
  if (!npc) return "no animal";
  std::string name = npc->gameObject()->name();
  if (const size_t paren = name.rfind(" ("); paren != std::string::npos && name.back() == ')') name.resize(paren);
  return name;
}

class Bot {
 public:
  explicit Bot(eng::Simulation& sim) : sim_(sim) {
    sim_.engine().sceneLoaded.add([this](const std::string& name) { loaded(name); });
  }

  // One decision and the frames it takes (at least one).
  void play() {
    if (sim_.scene().name() != MainConroller::kPlayScene) return inMenu();
    if (visible("RateUs/Window")) return tap("RateUs/Window/Box/Later");
    // The end screens take presses only after their entrance: the bot presses until the scene
    // goes, by the button's key (the screen's first choice) one time, by a tap on it the next.
    if (visible("HUD/WinScreen/Panel/Next")) return endScreen(won_, counts.wins, "HUD/WinScreen/Panel/Next");
    if (visible("HUD/LoseScreen/Restart")) {
      if (!died_) {
        PlayerController* p = PlayerController::Instance();
        ++killers[kindOf(p ? p->Killer() : nullptr)];
      }
      restarting_ = true;
      return endScreen(died_, counts.deaths, "HUD/LoseScreen/Restart");
    }
    if (sincePlay_ >= kMenuEvery) return toMenu();
    PlayerController* player = PlayerController::Instance();
    if (!player || player->Dead()) return step();
    if (eat(*player)) return;
    NPCBehaviour* prey = nearestPrey(*player);
    if (!prey) {
      stick(0.4f, 1.f);  // wander until the spawner fills the savanna
      return step();
    }
    const float turn = bearing(*player, prey->transform().position());
    if (unstuck(*player)) return step();
    stick(std::fabs(turn) > 6 ? (turn > 0 ? 1.f : -1.f) : 0.f, std::fabs(turn) < 70 ? 1.f : 0.2f);
    if (player->attack_button && player->attack_button->Ready() && !enemiesInReach(*player).empty()) return bite(*player);
    const float distance = flat(prey->transform().position(), player->position());
    if (distance > 6 && std::fabs(turn) < 20 && player->dash_button && player->dash_button->Ready()) return press("Dash");
    step();
  }

  // Frames stepped so far and the time spent in the engine's frames alone.
  long frames() const { return frames_; }
  double stepMs() const { return stepMs_; }
  double maxStepMs() const { return maxStepMs_; }
  void resetMax() { maxStepMs_ = 0; }

  Counts counts;
  std::map<std::string, int> killers;  // deaths by the kind of the last biter
  std::string stuck;  // why the bot cannot go on: a button that did not do its work

 private:
  void loaded(const std::string& name) {
    ++counts.sceneLoads;
    if (name == MainConroller::kPlayScene && restarting_) ++counts.restarts;
    if (name == MainConroller::kMenuScene) ++counts.menuTrips;
    restarting_ = won_ = died_ = false;
    screenFrames_ = menuFrames_ = 0;
    sinceLoad_ = 0;
    if (name == MainConroller::kMenuScene) sincePlay_ = 0;
  }

  void endScreen(bool& seen, int& count, std::string_view button) {
    if (!seen) ++count;
    seen = true;
    stick(0, 0);
    const long before = frames_;
    if (count % 2 == 1) press("Submit");
    else tap(button);
    screenFrames_ += frames_ - before;
    if (screenFrames_ > kScreenPatience) stuck = std::string(button) + " did not take the screen away";
  }

  void inMenu() {
    stick(0, 0);
    // A moment on the menu, as a player would look at it, then back to the savanna by its
    // Continue: by its key one trip, by a tap the next.
    if (sinceLoad_ < 100) return step();
    if (!visible("Canvas/Buttons/Continue")) return step();
    const long before = frames_;
    if (counts.menuTrips % 2 == 1) press("Submit");
    else tap("Canvas/Buttons/Continue");
    menuFrames_ += frames_ - before;
    if (menuFrames_ > kScreenPatience) stuck = "the menu's Continue did not start the play scene";
  }

  void toMenu() {
    stick(0, 0);
    if (sincePlay_ > kMenuEvery + kScreenPatience) stuck = "the pause menu's Menu did not load the menu";
    if (visible("HUD/PauseScreen/Panel/Page/Menu")) return tap("HUD/PauseScreen/Panel/Page/Menu");
    press("Pause");
  }

  // Eats or drinks what is in reach when the eat button shows it.
  bool eat(PlayerController& player) {
    if (eatCooldown_ > 0) {
      --eatCooldown_;
      return false;
    }
    if (!visible("HUD/Actions/Eat")) return false;
    const Food* food = nullptr;
    for (const InterractableRef& r : player.linked_ojects) {
      if (!r.usable() || r.get()->interractale_type() != InterractableType::Food) continue;
      if ((food = dynamic_cast<const Food*>(r.get()))) break;
    }
    if (!food) return false;
    const FoodType kind = food->TypeOfFood();
    const bool water = kind == FoodType::WaterSingle || kind == FoodType::WaterEndless;
    eatCooldown_ = 25;
    press("Eat");
    ++(water ? counts.drinks : counts.meals);
    return true;
  }

  void bite(PlayerController& player) {
    const std::vector<NPCBehaviour*> before = enemiesInReach(player);
    press("Attack");
    for (const NPCBehaviour* npc : before) {
      if (npc->Dead()) ++counts.kills;
    }
  }

  // Pushing forward without getting anywhere for 3 s (a bank, a tree, a rock): turn away for
  // a second.
  bool unstuck(const PlayerController& player) {
    if (frames_ < unstickUntil_) {
      stick(1, 0.6f);
      return true;
    }
    if (frames_ - lastCheck_ >= 150) {
      const bool stuck = v_ > 0 && flat(player.position(), lastPos_) < 1;
      lastCheck_ = frames_;
      lastPos_ = player.position();
      if (stuck) {
        unstickUntil_ = frames_ + 50;
        return true;
      }
    }
    return false;
  }

  // Input reaches the game as an input script due on the coming frames, as a player's keys,
  // stick and clicks reach it at the start of a frame.
  void at(int offset, nlohmann::json event) {
    event["frame"] = eng::Time::frameCount() + offset;
    pending_.push_back(std::move(event));
  }
  void run(int frames) {
    if (!pending_.empty()) {
      auto parsed = eng::InputScript::parse(nlohmann::json{{"events", pending_}}.dump(), "soak bot");
      if (!parsed) {
        std::fprintf(stderr, "soak: %s\n", parsed.error.c_str());
        std::exit(2);
      }
      sim_.engine().setInputScript(std::move(*parsed.script));
      pending_ = nlohmann::json::array();
    }
    for (int i = 0; i < frames; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      sim_.step();
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      stepMs_ += ms;
      maxStepMs_ = std::max(maxStepMs_, ms);
      ++frames_, ++sinceLoad_, ++sincePlay_;
    }
  }
  void step() { run(1); }
  // The pointer down over the element's centre in the next frame, up in the one after.
  void tap(std::string_view path) {
    eng::vec2 c;
    if (!eng::ui::centreOf(sim_, path, c)) return step();
    at(0, {{"pointer", "down"}, {"x", c.x}, {"y", c.y}});
    at(1, {{"pointer", "up"}, {"x", c.x}, {"y", c.y}});
    run(2);
  }
  // Down in the next frame, up in the one after: as a key or pad button would.
  void press(const std::string& button) {
    at(0, {{"button", button}, {"down", true}});
    at(1, {{"button", button}, {"down", false}});
    run(2);
  }
  void stick(float h, float v) {
    if (h != h_) at(0, {{"axis", "Horizontal"}, {"value", h}});
    if (v != v_) at(0, {{"axis", "Vertical"}, {"value", v}});
    h_ = h, v_ = v;
  }

  bool visible(std::string_view path) const {
    eng::GameObject* go = sim_.find(path);
    return go && go->activeInHierarchy();
  }
  NPCBehaviour* nearestPrey(const PlayerController& player) {
    BotController* spawner = BotController::Instance.get();
    if (!spawner) return nullptr;
    spawner->GetSpawnedObjects(npcs_);
    NPCBehaviour* best = nullptr;
    float bestDistance = 1e9f;
    for (NPCBehaviour* npc : npcs_) {
      if (npc->Dead() || !npc->gameObject()->activeInHierarchy()) continue;
      const float d = flat(npc->transform().position(), player.position());
      if (d < bestDistance) best = npc, bestDistance = d;
    }
    return best;
  }
  static std::vector<NPCBehaviour*> enemiesInReach(const PlayerController& player) {
    std::vector<NPCBehaviour*> out;
    for (const InterractableRef& r : player.linked_ojects) {
      if (!r.usable() || r.get()->interractale_type() != InterractableType::Enemy) continue;
      if (auto* npc = dynamic_cast<NPCBehaviour*>(r.get()); npc && !npc->Dead()) out.push_back(npc);
    }
    return out;
  }
  static float bearing(const PlayerController& player, eng::vec3 to) {
    const eng::vec3 f = player.transform().forward(), d = to - player.position();
    float a = std::atan2(d.x, d.z) - std::atan2(f.x, f.z);
    while (a > float(M_PI)) a -= 2 * float(M_PI);
    while (a < -float(M_PI)) a += 2 * float(M_PI);
    return a * 180 / float(M_PI);
  }
  static float flat(eng::vec3 a, eng::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

  eng::Simulation& sim_;
  std::vector<NPCBehaviour*> npcs_;
  nlohmann::json pending_ = nlohmann::json::array();
  float h_ = 0, v_ = 0;
  long frames_ = 0, sinceLoad_ = 0, sincePlay_ = 0;
  double stepMs_ = 0, maxStepMs_ = 0;  // time in the engine's frames, the bot's own work left out
  long lastCheck_ = 0, unstickUntil_ = 0;
  eng::vec3 lastPos_{0, 0, 0};
  int eatCooldown_ = 0;
  long screenFrames_ = 0, menuFrames_ = 0;  // frames of presses on an end screen, the menu
  bool won_ = false, died_ = false, restarting_ = false;
};

// ---- the plot: memory above, frame cost below, game time across, with labelled scales ----

struct Canvas {
  int w, h;
  std::vector<unsigned char> px;
  Canvas(int width, int height) : w(width), h(height), px(size_t(width) * height * 3, 255) {}
  void dot(int x, int y, const unsigned char* c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    std::copy(c, c + 3, &px[(size_t(y) * w + x) * 3]);
  }
  void fill(int x0, int y0, int x1, int y1, const unsigned char* c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) dot(x, y, c);
  }
  void line(int x0, int y0, int x1, int y1, const unsigned char* c, int thick = 1) {
    const int n = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
    for (int i = 0; i <= n; ++i) {
      const int x = x0 + (x1 - x0) * i / n, y = y0 + (y1 - y0) * i / n;
      for (int d = 0; d < thick; ++d) dot(x, y + d, c);
    }
  }
  // stb_easy_font's quads, `scale` pixels a font unit; `anchor` 0 left, 0.5 centre, 1 right.
  void text(const std::string& s, int x, int y, const unsigned char* c, int scale = 2, float anchor = 0) {
    static char buffer[60000];
    const int width = stb_easy_font_width(const_cast<char*>(s.c_str())) * scale;
    x -= int(float(width) * anchor);
    const int quads = stb_easy_font_print(0, 0, const_cast<char*>(s.c_str()), nullptr, buffer, sizeof buffer);
    const float* v = reinterpret_cast<const float*>(buffer);
    for (int q = 0; q < quads; ++q, v += 16) {  // 4 vertices of x, y, z and a packed colour
      const float x0 = std::min(v[0], v[8]), x1 = std::max(v[0], v[8]), y0 = std::min(v[1], v[9]), y1 = std::max(v[1], v[9]);
      fill(x + int(x0 * scale), y + int(y0 * scale), x + int(x1 * scale), y + int(y1 * scale), c);
    }
  }
};

std::string fixed(double v, int digits) {
  char b[32];
  std::snprintf(b, sizeof b, "%.*f", digits, v);
  return b;
}

// The top of a scale and its step: 1, 2 or 5 times a power of ten, four to eight steps.
std::pair<double, double> scale(double hi) {
  if (!(hi > 0)) return {1, 0.25};
  const double raw = hi / 4, ten = std::pow(10, std::floor(std::log10(raw)));
  double step = ten * 5;
  for (double m : {1.0, 2.0, 5.0}) {
    if (ten * m >= raw) {
      step = ten * m;
      break;
    }
  }
  return {std::ceil(hi / step) * step, step};
}

int digitsFor(double step) { return step >= 1 ? 0 : int(std::ceil(-std::log10(step))); }

struct Series {
  const char* name;
  double (*value)(const Row&);
  const unsigned char* colour;
  bool dashed = false;
};

bool plot(const std::vector<Row>& rows, const std::string& title, const std::string& file) {
  static const unsigned char black[] = {0, 0, 0}, grey[] = {210, 210, 210}, mid[] = {110, 110, 110},
                             blue[] = {30, 90, 200}, red[] = {200, 60, 30}, dark[] = {160, 20, 20},
                             green[] = {30, 140, 60}, brown[] = {150, 100, 20}, purple[] = {120, 60, 170};
  Canvas cv(1200, 940);
  const int left = 110, right = cv.w - 40;
  const double minutes = rows.empty() ? 1 : std::max(rows.back().gameMinutes, 1.0);
  auto xOf = [&](double m) { return left + int(m / minutes * (right - left)); };
  cv.text(title, cv.w / 2, 12, black, 2, 0.5f);

  // One panel: its scale from 0, grid, axes, and a line per series with its name above.
  auto panel = [&](int top, int bottom, const std::string& unit, const std::vector<Series>& series) {
    double hi = 0;
    for (const Series& s : series)
      for (const Row& r : rows) hi = std::max(hi, s.value(r));
    const std::pair<double, double> range = scale(hi * 1.1);
    const double top_value = range.first, step = range.second;
    auto yOf = [=](double v) { return bottom - int(v / top_value * (bottom - top)); };
    for (double v = 0; v <= top_value + step / 2; v += step) {
      if (v > 0) cv.line(left + 1, yOf(v), right, yOf(v), grey);
      cv.text(fixed(v, digitsFor(step)), left - 10, yOf(v) - 6, black, 2, 1);
    }
    cv.line(left, top, left, bottom, black, 2);
    cv.line(left, bottom, right, bottom, black, 2);
    int x = left + 10;
    for (const Series& s : series) {
      cv.text(s.name, x, top - 24, s.colour, 2);
      x += stb_easy_font_width(const_cast<char*>(s.name)) * 2 + 30;
      for (size_t i = 1; i < rows.size(); ++i) {
        const int x0 = xOf(rows[i - 1].gameMinutes), x1 = xOf(rows[i].gameMinutes);
        const int y0 = yOf(s.value(rows[i - 1])), y1 = yOf(s.value(rows[i]));
        if (!s.dashed) {
          cv.line(x0, y0, x1, y1, s.colour, 2);
          continue;
        }
        // Dashed and a little above, so a line on top of another one still shows.
        for (int d = x0; d < x1; d += 12) {
          const int e = std::min(d + 6, x1);
          cv.line(d, y0 + (y1 - y0) * (d - x0) / std::max(x1 - x0, 1) - 3, e, y0 + (y1 - y0) * (e - x0) / std::max(x1 - x0, 1) - 3,
                  s.colour, 3);
        }
      }
    }
    cv.text(unit, right, top - 24, mid, 2, 1);
    for (int m = 0; m <= int(std::lround(minutes)); m += minutes > 60 ? 15 : 5) {
      cv.line(xOf(m), bottom, xOf(m), bottom + 5, black);
      cv.text(std::to_string(m), xOf(m), bottom + 10, black, 2, 0.5f);
    }
    return yOf;
  };

  // Memory, with the means of the first and last quarter that the pass mark compares.
  const auto yMem = panel(80, 280, "MB", {{"Resident memory", [](const Row& r) { return r.rss; }, blue}});
  const size_t q = std::max<size_t>(rows.size() / 4, 1);
  if (rows.size() >= 4) {
    double first = 0, last = 0;
    for (size_t i = 0; i < q; ++i) first += rows[i].rss, last += rows[rows.size() - 1 - i].rss;
    first /= double(q), last /= double(q);
    const std::tuple<double, double, double, const char*> quarters[] = {
        {first, rows.front().gameMinutes - 1, rows[q - 1].gameMinutes, "first quarter "},
        {last, rows[rows.size() - q].gameMinutes - 1, rows.back().gameMinutes, "last quarter "}};
    for (const auto& [mean, from, to, label] : quarters) {
      const int y = yMem(mean);
      for (int x = xOf(from); x < xOf(to); x += 10) cv.line(x, y + 3, std::min(x + 5, xOf(to)), y + 3, mid, 2);
      cv.text(label + fixed(mean, 1) + " MB", (xOf(from) + xOf(to)) / 2, y + 10, mid, 2, 0.5f);
    }
  }
  panel(370, 570, "ms a frame, mean of each game minute", {{"Frame cost", [](const Row& r) { return r.msPerFrame; }, red}});
  panel(660, 860, "running totals",
        {{"deaths", [](const Row& r) { return double(r.counts.deaths); }, dark},
         {"restarts (dashed)", [](const Row& r) { return double(r.counts.restarts); }, purple, true},
         {"kills", [](const Row& r) { return double(r.counts.kills); }, green},
         {"meals", [](const Row& r) { return double(r.counts.meals); }, brown},
         {"scene loads", [](const Row& r) { return double(r.counts.sceneLoads); }, mid}});
  cv.text("Game time (minutes)", (left + right) / 2, 900, black, 2, 0.5f);
  return stbi_write_png(file.c_str(), cv.w, cv.h, 3, cv.px.data(), cv.w * 3) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  double hours = 2;
  std::string out = ".";
  unsigned seed = 1;
  for (int i = 1; i < argc; i += 2) {
    const std::string a = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "soak: %s needs a value\n", a.c_str());
      return 2;
    }
    const std::string v = argv[i + 1];
    if (a == "--hours") hours = std::atof(v.c_str());
    else if (a == "--out") out = v;
    else if (a == "--seed") seed = unsigned(std::strtoul(v.c_str(), nullptr, 10));
    else {
      std::fprintf(stderr, "usage: tidemaw_soak [--hours H] [--out DIR] [--seed S]\n");
      return 2;
    }
  }
  if (!(hours > 0)) {
    std::fprintf(stderr, "soak: --hours must be above 0\n");
    return 2;
  }
  // Made before the run, so a bad folder fails now rather than after hours of play.
  std::error_code dirError;
  std::filesystem::create_directories(out, dirError);
  if (dirError || !std::filesystem::is_directory(out)) {
    std::fprintf(stderr, "soak: cannot make the output folder %s: %s\n", out.c_str(), dirError.message().c_str());
    return 2;
  }
  std::map<std::string, int> unexpected, allowed;
  long lines = 0;
  eng::log::setLevel(eng::LogLevel::Warn);
  eng::log::setStderrLevel(eng::LogLevel::Off);
  eng::log::setSink([&](eng::LogLevel level, std::string_view line) {
    if (level < eng::LogLevel::Warn) return;
    ++lines;
    for (const Allowed& a : kAllowed) {
      if (a.exact ? line == a.text : line.find(a.text) != std::string_view::npos) {
        ++allowed[a.text];
        return;
      }
    }
    if (unexpected[std::string(line.substr(0, 300))]++ == 0)
      std::printf("soak: unexpected %s line at frame %lld: %s\n", eng::log::levelName(level), (long long)eng::Time::frameCount(),
                  std::string(line.substr(0, 300)).c_str());
  });

  StaticData::ResetRunState();
  eng::SimulationOptions o;
  o.content = TIDEMAW_CONTENT_DIR;
  o.seed = seed;
  o.dt = kDt;
  eng::Simulation sim(o);
  // As a headless run of the game: nothing downloaded, no address opened, no adverts.
  eng::web().setOffline(true);
  sim.engine().app().setOpener(+[](const std::string&) { return true; });
  eng::ads().useProvider("none");
  // Straight into play, as a returning player: the tutorial would hold the game paused.
  {
    eng::Prefs& p = eng::prefs();
    for (const char* key : {"GoldCurrent", "GoldTotal", "ChildCount", "AllyCount"}) p.setInt(key, 0);
    for (const char* key : {"PlayerLevel", "HigestLevel", "HealthLevel", "EnergyLevel", "HungerLevel", "WaterLevel"}) p.setInt(key, 1);
    p.setInt("TutorialCompleted", 1);
    p.save();
  }
  std::string error;
  if (!sim.load(MainConroller::kPlayScene, &error)) {
    std::fprintf(stderr, "soak: %s\n", error.c_str());
    return 2;
  }

  Bot bot(sim);
  const long totalFrames = long(hours * 3600 / kDt);
  std::vector<Row> rows;
  double minuteMs = 0;
  const auto started = std::chrono::steady_clock::now();
  while (bot.frames() < totalFrames && bot.stuck.empty()) {
    const long before = bot.frames();
    bot.play();
    // A row each time a minute of game time is complete (a decision takes at most two frames).
    if (before / kPerMinute != bot.frames() / kPerMinute) {
      Row r;
      r.frames = bot.frames();
      r.gameMinutes = double(r.frames) * kDt / 60;
      r.msPerFrame = (bot.stepMs() - minuteMs) / double(r.frames - (rows.empty() ? 0 : rows.back().frames));
      r.maxMs = bot.maxStepMs();
      r.rss = rssMb();
      r.scene = sim.scene().name();
      r.counts = bot.counts;
      rows.push_back(r);
      minuteMs = bot.stepMs();
      bot.resetMax();
      if (rows.size() % 10 == 0) {
        const Counts& c = r.counts;
        std::printf("soak: %.0f min of game time, %.2f ms a frame, %.0f MB resident; %d deaths, %d restarts, %d kills, "
                    "%d meals, %d drinks, %d wins, %d scene loads\n",
                    r.gameMinutes, r.msPerFrame, r.rss, c.deaths, c.restarts, c.kills, c.meals, c.drinks, c.wins, c.sceneLoads);
        std::fflush(stdout);
      }
    }
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const Counts& c = bot.counts;

  auto mean = [&](size_t from, size_t to, auto value) {
    double s = 0;
    for (size_t i = from; i < to; ++i) s += value(rows[i]);
    return to > from ? s / double(to - from) : 0;
  };
  const size_t q = rows.size() / 4;
  auto rss = [](const Row& r) { return r.rss; };
  auto cost = [](const Row& r) { return r.msPerFrame; };
  const double first = mean(0, q, rss), last = mean(rows.size() - q, rows.size(), rss);
  const double growth = first > 0 ? (last - first) / first : 0;
  double worst = 0;
  for (const Row& r : rows) worst = std::max(worst, r.maxMs);

  bool written = true;
  {
    std::ofstream csv(out + "/soak.csv", std::ios::trunc);
    // The header's comment lines carry the run's totals; the columns the counts so far.
    char head[600];
    std::snprintf(head, sizeof head,
                  "# tidemaw_soak --hours %g --seed %u, %s, %.0f s of wall time\n"
                  "# totals: %d deaths, %d restarts, %d kills, %d meals, %d drinks, %d wins, %d scene loads, %d trips to the menu\n"
                  "# resident memory: first quarter %.1f MB, last quarter %.1f MB (%+.1f%%); frame cost %.2f -> %.2f ms\n",
                  hours, seed, kBuild, wall, c.deaths, c.restarts, c.kills, c.meals, c.drinks, c.wins, c.sceneLoads, c.menuTrips, first,
                  last, growth * 100, mean(0, q, cost), mean(rows.size() - q, rows.size(), cost));
    csv << head;
    csv << "game_minutes,frames,ms_per_frame,max_ms,rss_mb,scene,deaths,restarts,kills,meals,drinks,wins,scene_loads,menu_trips\n";
    for (const Row& r : rows) {
      char b[400];
      std::snprintf(b, sizeof b, "%.0f,%ld,%.3f,%.1f,%.1f,%s,%d,%d,%d,%d,%d,%d,%d,%d\n", r.gameMinutes, r.frames, r.msPerFrame,
                    r.maxMs, r.rss, r.scene.c_str(), r.counts.deaths, r.counts.restarts, r.counts.kills, r.counts.meals,
                    r.counts.drinks, r.counts.wins, r.counts.sceneLoads, r.counts.menuTrips);
      csv << b;
    }
    written = bool(csv.flush());
  }
  char title[300];
  std::snprintf(title, sizeof title, "make soak, %.1f h of game time: %d deaths, %d restarts, %d kills, %d meals, %d drinks, %d wins", hours,
                c.deaths, c.restarts, c.kills, c.meals, c.drinks, c.wins);
  written = plot(rows, title, out + "/soak.png") && written;

  std::printf("soak: %.2f h of game time in %.0f s (%ld frames); %d deaths, %d restarts, %d kills, %d meals, %d drinks, "
              "%d wins, %d scene loads, %d trips to the menu; %ld warning or error lines, %zu kinds not allowed; resident "
              "memory %.1f MB in the first quarter, %.1f MB in the last (%+.1f%%); %.2f ms a frame in the first quarter, "
              "%.2f ms in the last, slowest frame %.0f ms\n",
              double(bot.frames()) * kDt / 3600, wall, bot.frames(), c.deaths, c.restarts, c.kills, c.meals, c.drinks, c.wins,
              c.sceneLoads, c.menuTrips, lines, unexpected.size(), first, last, growth * 100, mean(0, q, cost),
              mean(rows.size() - q, rows.size(), cost), worst);
  std::string killed;
  for (const auto& [kind, n] : bot.killers) killed += (killed.empty() ? "" : ", ") + kind + " " + std::to_string(n);
  if (!killed.empty()) std::printf("soak: deaths by the last biter: %s\n", killed.c_str());
  for (const auto& [text, n] : allowed) std::printf("soak: allowed line \"%s\" %d times\n", text.c_str(), n);
  int shown = 0;
  for (const auto& [line, n] : unexpected) {
    if (shown++ < 20) std::printf("  not allowed (%d times): %s\n", n, line.c_str());
  }

  std::vector<std::string> faults;
  if (!written) faults.push_back("cannot write " + out + "/soak.csv or soak.png");
  if (!bot.stuck.empty()) faults.push_back(bot.stuck + " in 30 s of presses");
  if (!unexpected.empty()) faults.push_back("warning or error lines not on the allow-list");
  if (q == 0) faults.push_back("too short to compare the first and last quarter");
  if (growth > 0.10) faults.push_back("resident memory grew more than 10%");
  // The paths the soak is there to walk: a bot that stops dying or eating tests nothing of them.
  if (c.deaths == 0) faults.push_back("the bot never died");
  if (c.restarts == 0) faults.push_back("the bot never restarted from the lose screen");
  else if (c.restarts < c.deaths - 1) faults.push_back("a death was not followed by a restart from the lose screen");
  if (c.kills == 0) faults.push_back("the bot killed nothing");
  if (c.meals == 0) faults.push_back("the bot ate nothing");
  if (c.menuTrips == 0) faults.push_back("the bot never went to the menu");
  for (const std::string& f : faults) std::printf("soak: FAILED: %s\n", f.c_str());
  eng::log::setSink(nullptr);
  std::printf("soak: %s\n", faults.empty() ? "PASSED" : "FAILED");
  return faults.empty() ? 0 : 1;
}
