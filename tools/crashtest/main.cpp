// make crashtest: the real game binary, headless, in a scripted play that saves often (the
// in-game menu's upgrade buttons, each a save), SIGKILLed at a random moment of each trial;
// then the store is checked and the game started again on it:
//   - the store parses (main file, or its backup with one log line when the main is damaged);
//   - no key of saved progress is lost;
//   - the progress is never older than the last completed save (upgrades only go up, and the
//     restarted game reads what the main file held when the process died);
//   - every tenth trial the main file is replaced by a torn copy of itself after the kill: the
//     restart must restore it from the backup with one log line.
// Counts are printed; any torn or lost store fails the run.
//   tidemaw_crashtest --binary build/tidemaw --trials 1000 --seed 1 [--content DIR]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Simulation.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/UiClick.h"
#include "game/core/MainConroller.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* kKeys[] = {"GoldCurrent", "GoldTotal",  "PlayerLevel", "HigestLevel", "TutorialCompleted", "ChildCount",
                       "AllyCount",   "HealthLevel", "EnergyLevel", "HungerLevel", "WaterLevel"};
const char* kStats[] = {"HealthLevel", "EnergyLevel", "HungerLevel", "WaterLevel"};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The script: open the in-game menu, its upgrades page, then press the four Buy buttons in
// turn until the run ends. The button centres come from the real scene's layout.
std::string makeScript(const fs::path& content) {
  eng::log::setLevel(eng::LogLevel::Error);
  eng::SimulationOptions o;
  o.content = content;
  eng::Simulation sim(o);
  if (!sim.load(MainConroller::kPlayScene)) {
    std::fprintf(stderr, "crashtest: the play scene does not load\n");
    std::exit(2);
  }
  auto centre = [&](const char* path) {
    eng::vec2 c;
    if (!eng::ui::centreOf(sim, path, c)) {
      std::fprintf(stderr, "crashtest: no %s on screen\n", path);
      std::exit(2);
    }
    return c;
  };
  std::vector<eng::vec2> taps = {centre("HUD/MenuButton"), centre("HUD/GameMenu/Window/Box/Tabs/Upgrades")};
  const char* buys[] = {"HUD/GameMenu/Window/Box/Upgrades/Health/Buy", "HUD/GameMenu/Window/Box/Upgrades/Energy/Buy",
                        "HUD/GameMenu/Window/Box/Upgrades/Hunger/Buy", "HUD/GameMenu/Window/Box/Upgrades/Water/Buy"};
  for (int round = 0; round < 10; ++round) {
    for (const char* b : buys) taps.push_back(centre(b));
  }
  std::string s = "{\"events\": [\n";
  int frame = 20;
  for (size_t i = 0; i < taps.size(); ++i) {
    const auto x = std::to_string(taps[i].x), y = std::to_string(taps[i].y);
    s += "{\"frame\": " + std::to_string(frame) + ", \"pointer\": \"down\", \"x\": " + x + ", \"y\": " + y + "},\n";
    s += "{\"frame\": " + std::to_string(frame + 1) + ", \"pointer\": \"up\", \"x\": " + x + ", \"y\": " + y + "}" +
         (i + 1 < taps.size() ? ",\n" : "\n");
    frame += i < 2 ? 6 : 3;
  }
  return s + "]}\n";
}

// A store at the start of a round: plenty of gold, every stat at 1, the tutorial done.
void seedStore(const fs::path& data) {
  fs::remove_all(data);
  fs::create_directories(data);
  eng::Prefs p(data / "prefs");
  for (const char* k : kKeys) p.setInt(k, 1);
  p.setInt("GoldCurrent", 1000000);
  p.setInt("GoldTotal", 0);
  p.setInt("ChildCount", 0);
  p.setInt("AllyCount", 0);
  p.save();
  p.save();  // and its backup: a damaged main file always has one to come back to
}

int statSum(const eng::Prefs& p) {
  int s = 0;
  for (const char* k : kStats) s += p.getInt(k, 0);
  return s;
}

struct Run {
  int status = -1;
  std::string err;
};

pid_t spawn(const std::vector<std::string>& args, const fs::path& errFile) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

int waitFor(pid_t pid) {
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary, content = TIDEMAW_CONTENT_DIR;
  int trials = 1000;
  unsigned seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--binary") binary = v;
    else if (a == "--trials") trials = std::stoi(v);
    else if (a == "--seed") seed = unsigned(std::stoul(v));
    else if (a == "--content") content = v;
  }
  if (binary.empty()) {
    std::fprintf(stderr, "usage: tidemaw_crashtest --binary PATH [--trials N] [--seed S] [--content DIR]\n");
    return 2;
  }
  const fs::path work = fs::temp_directory_path() / ("tidemaw-crashtest-" + std::to_string(getpid()));
  fs::create_directories(work);
  const fs::path script = work / "upgrades.json", data = work / "data", err = work / "err.txt";
  {
    std::ofstream(script) << makeScript(content);
  }
  eng::log::setLevel(eng::LogLevel::Off);  // the checks below read the store quietly
  std::mt19937 rng(seed);

  // How long a whole scripted run takes, so kills fall anywhere in it.
  seedStore(data);
  const std::vector<std::string> play = {binary, "--headless", "--scene", MainConroller::kPlayScene, "--frames", "160",
                                         "--data-dir", data.string(), "--input", script.string(), "--content", content};
  auto t0 = std::chrono::steady_clock::now();
  const int full = waitFor(spawn(play, err));
  const double runMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  {
    eng::Prefs p(data / "prefs");
    std::printf("crashtest: a whole run takes %.0f ms and raises the stats from 4 to %d (exit %d)\n", runMs,
                statSum(p), full);
    if (full != 0 || statSum(p) <= 8) {
      std::fprintf(stderr, "crashtest: the scripted play does not save as it should:\n%s\n", slurp(err).c_str());
      return 1;
    }
  }

  int killed = 0, midSave = 0, torn = 0, lost = 0, restored = 0, damagedTrials = 0, finished = 0;
  seedStore(data);
  // Most of a run is the start (loading the scene); the saves come in its last part.
  std::uniform_real_distribution<double> when(runMs * 0.4, runMs * 1.05);
  for (int t = 0; t < trials; ++t) {
    int before;
    {
      eng::Prefs p(data / "prefs");
      before = statSum(p);
    }
    // Nothing left to buy: a new round, the stats climb again from 1.
    if (before >= 4 * 10) {
      seedStore(data);
      before = 4;
    }
    const pid_t pid = spawn(play, err);
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(when(rng)));
    const bool wasRunning = kill(pid, SIGKILL) == 0;
    const int status = waitFor(pid);
    if (status == 128 + SIGKILL) {
      ++killed;
    } else {
      ++finished;
      (void)wasRunning;
    }
    // A save under way leaves its temp file behind.
    if (fs::exists(data / "prefs.tmp") || fs::exists(data / "prefs.bak.tmp")) ++midSave;

    // What the main file held when the process died: the last completed save.
    const std::string mainBytes = slurp(data / "prefs");
    bool bad = false;
    int lastSaved = -1;
    {
      // Loaded from a copy, so this look does not move anything aside.
      const fs::path look = work / "look";
      fs::remove_all(look);
      fs::create_directories(look);
      // A start that found a damaged main file moved it aside and goes on from the backup
      // until it next saves: then the backup holds the last completed save.
      const bool mainThere = fs::exists(data / "prefs");
      if (mainThere) fs::copy_file(data / "prefs", look / "prefs");
      else if (fs::exists(data / "prefs.bak")) fs::copy_file(data / "prefs.bak", look / "prefs");
      eng::Prefs p(look / "prefs");
      if (p.loadOutcome() != eng::Prefs::LoadOutcome::Loaded) {
        ++torn;
        bad = true;
        std::printf("trial %d: torn main file (%zu bytes)\n", t, mainBytes.size());
      } else {
        lastSaved = statSum(p);
        for (const char* k : kKeys) {
          if (!p.hasKey(k)) {
            ++lost;
            bad = true;
            std::printf("trial %d: key %s lost\n", t, k);
          }
        }
        if (lastSaved < before) {
          ++lost;
          bad = true;
          std::printf("trial %d: progress went back from %d to %d\n", t, before, lastSaved);
        }
      }
    }
    // Every tenth trial the disk loses the main file's tail: the backup must take over.
    const bool damage = t % 10 == 9 && !bad;
    int backupSum = -1;
    if (damage) {
      ++damagedTrials;
      fs::path look = work / "bak";
      fs::remove_all(look);
      fs::create_directories(look);
      if (fs::exists(data / "prefs.bak")) {
        fs::copy_file(data / "prefs.bak", look / "prefs");
        eng::Prefs b(look / "prefs");
        if (b.loadOutcome() == eng::Prefs::LoadOutcome::Loaded) backupSum = statSum(b);
      }
      // A new file under the name, as a torn write would leave: a kill between linking the
      // backup and replacing the main file leaves both names on one file until the next start.
      fs::remove(data / "prefs");
      std::ofstream(data / "prefs", std::ios::binary | std::ios::trunc) << mainBytes.substr(0, mainBytes.size() / 2);
    }
    // The game starts again on what was left, and saves on it.
    const std::vector<std::string> again = {binary, "--headless", "--scene", MainConroller::kPlayScene, "--frames", "5",
                                            "--data-dir", data.string(), "--content", content};
    const int restart = waitFor(spawn(again, err));
    const std::string log = slurp(err);
    if (restart != 0) {
      ++torn;
      std::printf("trial %d: the game did not start again (exit %d): %s\n", t, restart, log.c_str());
      continue;
    }
    eng::Prefs now(data / "prefs");
    if (damage) {
      const size_t first = log.find("restored from the backup");
      if (backupSum >= 0) {
        if (first == std::string::npos || log.find("restored from the backup", first + 1) != std::string::npos) {
          ++lost;
          std::printf("trial %d: a damaged main file was not restored from the backup with one line:\n%s\n", t, log.c_str());
        } else {
          ++restored;
        }
        if (statSum(now) != backupSum) {
          ++lost;
          std::printf("trial %d: restored %d, the backup held %d\n", t, statSum(now), backupSum);
        }
      }
      // Continue the round from what the game holds now.
    } else if (!bad && statSum(now) != lastSaved) {
      ++lost;
      std::printf("trial %d: the restarted game holds %d, the last completed save %d\n", t, statSum(now), lastSaved);
    }
  }
  std::printf("crashtest: %d trials (seed %u): %d killed, %d ran to the end first; %d kills mid-save; %d main files "
              "damaged on purpose, %d restored from the backup; torn %d, lost %d\n",
              trials, seed, killed, finished, midSave, damagedTrials, restored, torn, lost);
  fs::remove_all(work);
  return torn == 0 && lost == 0 ? 0 : 1;
}
